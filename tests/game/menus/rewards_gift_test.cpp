// The gift, the rewarded video and the share reward as a player meets them on the main panel:
// taps by name, time passing by frames, launches one after another on the same store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bench/alloc_counter.h"
#include "engine/animation/animator.h"
#include "engine/render/renderer.h"
#include "engine/text/glyph_atlas.h"
#include "game/menus/bonus_button.h"
#include "platform/log/log.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/game/menus/rewards_support.h"

namespace {

using rewards::Launches;
using test_support::GameHarness;

constexpr int kGift = 599;

// Seconds for the reward star's flight to end and its stars to be counted.
constexpr float kFlight = 2.5f;

TEST(RewardsGift, TheFirstLaunchsFirstPanelOffersTheGift) {
    Launches l;
    GameHarness& game = l.Launch(true);
    ASSERT_TRUE(l.gm().firstStart);
    // The tutorial's two hits, a plain hit in the endless round it turns into, and the miss.
    ASSERT_EQ(l.player->ShootStanding(0.6f), rounds::Outcome::Hit);
    ASSERT_EQ(l.player->ShootStanding(0.6f), rounds::Outcome::Hit);
    l.MissToPanel();
    EXPECT_TRUE(l.Shown("GiftButton"));
    EXPECT_FALSE(l.Shown("VideoButton"));
    EXPECT_FALSE(l.Shown("GiftTimeText"));
    EXPECT_TRUE(l.Shown("GiftBadgeText"));
    EXPECT_EQ(l.Label("GiftBadgeText"), "+20");
    EXPECT_TRUE(l.Shown("GiftBadgeStar"));
    const int before = l.Stars();
    ASSERT_TRUE(game.Click("GiftButton"));
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), before + 20);
}

TEST(RewardsGift, CollectingShows0959AndTheGiftIsReadyAgain599SecondsLater) {
    Launches l;
    GameHarness& game = l.Launch();
    ASSERT_TRUE(l.menu().giftReady) << "nothing stored: no time left";
    const int before = l.Stars();
    ASSERT_TRUE(game.Click("GiftButton"));
    EXPECT_FALSE(l.menu().giftReady);
    EXPECT_TRUE(l.Shown("GiftTimeText"));
    EXPECT_EQ(l.Label("GiftTimeText"), "09:59");
    EXPECT_FALSE(l.Shown("GiftBadgeStar"));
    EXPECT_EQ(l.Label("GiftBadgeText"), "");
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), before + 20);

    // A press before the time is up only plays the sound.
    ASSERT_TRUE(game.Click("GiftButton"));
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), before + 20);

    // The label counts down each second of game time: 598 s after the collection it shows the
    // last second, at 599 the gift is ready.
    game.Seconds(20.0f - 2 * kFlight);
    EXPECT_EQ(l.Label("GiftTimeText"), "09:39");
    game.Seconds(kGift - 20.0f - 0.5f);
    EXPECT_EQ(l.Label("GiftTimeText"), "00:01");
    EXPECT_FALSE(l.menu().giftReady);
    game.Seconds(1.0f);
    EXPECT_TRUE(l.menu().giftReady);
    EXPECT_FALSE(l.Shown("GiftTimeText"));
    EXPECT_EQ(l.Label("GiftBadgeText"), "+20");
    EXPECT_EQ(l.gm().secondsToGift, 0);
}

TEST(RewardsGift, TheCountdownStandsStillWhilePaused) {
    Launches l;
    GameHarness& game = l.Launch();
    ASSERT_TRUE(game.Click("GiftButton"));
    game.Play();
    game.Seconds(1.0f);
    ASSERT_TRUE(game.Click("PauseButton"));
    const int left = l.gm().secondsToGift;
    game.Seconds(30.0f);
    EXPECT_EQ(l.gm().secondsToGift, left);
    ASSERT_TRUE(game.Click("ResumeButton"));
    game.Seconds(3.05f);
    EXPECT_EQ(l.gm().secondsToGift, left - 3);
}

TEST(RewardsGift, QuittingWith300SecondsLeftResumesAt300WhateverTimePassedOutside) {
    Launches l;
    GameHarness& first = l.Launch();
    ASSERT_TRUE(first.Click("GiftButton"));
    // secondsToGift holds what is left after the second now shown.
    while (l.gm().secondsToGift > 300) first.Frames(1);
    ASSERT_EQ(l.gm().secondsToGift, 300);
    // A day passes outside the game: it does not count.
    l.platform.clock.Set(l.platform.clock.NowTicks() + 24LL * 3600 * 10'000'000);
    GameHarness& next = l.QuitAndLaunch();
    EXPECT_EQ(l.platform.prefs.GetInt("sec_to_gift"), 300);
    EXPECT_FALSE(l.menu().giftReady);
    // The countdown started at 300 and has counted its first second at once.
    EXPECT_EQ(l.gm().secondsToGift, 299);
    next.Seconds(1.0f);
    EXPECT_EQ(l.Label("GiftTimeText"), "04:59");
    next.Seconds(298.0f);
    EXPECT_EQ(l.Label("GiftTimeText"), "00:01");
    EXPECT_FALSE(l.menu().giftReady);
    next.Seconds(1.0f);
    EXPECT_TRUE(l.menu().giftReady);
}

TEST(RewardsGift, AStoredTimeTheGameCannotHaveWrittenRunsNoLongerThanAFreshCountdown) {
    struct Case {
        int stored;
        bool ready;
        int leftAfterLaunch;  // the first second is counted at once
    };
    for (const Case& c : {Case{100000, false, 598}, Case{600, false, 598}, Case{599, false, 598},
                          Case{-5, true, 0}}) {
        SCOPED_TRACE(c.stored);
        Launches l;
        l.platform.prefs.SetInt("sec_to_gift", c.stored);
        l.Launch();
        EXPECT_EQ(l.menu().giftReady, c.ready);
        EXPECT_EQ(l.gm().secondsToGift, c.leftAfterLaunch);
    }
}

// Rounds of no points: each brings the main panel back.
void EmptyRound(Launches& l) {
    l.game->Play();
    l.MissToPanel();
    l.game->Seconds(3.0f);
}

TEST(RewardsVideo, TheVideoTakesTheGiftsPlaceOnTheSecondShowingAndGivesWayAfterAPress) {
    Launches l;
    GameHarness& game = l.Launch();
    ASSERT_TRUE(game.Click("GiftButton"));
    EXPECT_EQ(l.menu().giftButtonShown, 0);
    EmptyRound(l);
    EXPECT_TRUE(l.Shown("GiftButton"));
    EXPECT_FALSE(l.Shown("VideoButton"));
    EmptyRound(l);
    EXPECT_FALSE(l.Shown("GiftButton"));
    EXPECT_TRUE(l.Shown("VideoButton"));
    EXPECT_EQ(l.Label("VideoBadgeText"), "+20");
    // A third showing does not withdraw it.
    EmptyRound(l);
    EXPECT_TRUE(l.Shown("VideoButton"));

    const int before = l.Stars();
    ASSERT_TRUE(game.Click("VideoButton"));
    EXPECT_TRUE(l.Shown("GiftButton"));
    EXPECT_FALSE(l.Shown("VideoButton"));
    // The gift's label is filled again by the next tick of its countdown.
    game.Seconds(1.0f);
    EXPECT_TRUE(l.Shown("GiftTimeText"));
    EXPECT_NE(l.Label("GiftTimeText"), "");
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), before + 20) << "a finished video";
    EXPECT_EQ(l.video.shows, 1);
    EXPECT_EQ(l.video.gameId, game::Constants::VIDEO_ADS_GAME_ID) << "the start-up check initialised it";

    // The count went on from the third showing: the next one offers the video again, and it
    // takes a tap as the first time.
    EmptyRound(l);
    ASSERT_TRUE(l.Shown("VideoButton"));
    ASSERT_TRUE(game.Click("VideoButton"));
    EXPECT_EQ(l.video.shows, 2);
}

TEST(RewardsVideo, AFinishedASkippedAndAFailedVideo) {
    struct Case {
        platform::ShowResult result;
        int stars;
        const char* event;
    };
    const Case cases[] = {
        {platform::ShowResult::Finished, 20, nullptr},
        {platform::ShowResult::Skipped, 0, "video_skipped"},
        {platform::ShowResult::Failed, 0, "video_failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ShowResultName(c.result));
        Launches l;
        l.video.result = c.result;
        l.video.delivery = platform::Delivery::Held;  // the video plays for a while
        GameHarness& game = l.Launch();
        ASSERT_TRUE(game.Click("GiftButton"));
        EmptyRound(l);
        EmptyRound(l);
        ASSERT_TRUE(l.Shown("VideoButton"));
        const int before = l.Stars();
        const std::size_t mark = l.analytics.events.size();
        ASSERT_TRUE(game.Click("VideoButton"));
        game.Seconds(1.0f);
        EXPECT_EQ(l.Stars(), before) << "nothing before the video ends";
        EXPECT_EQ(l.video.ReleaseHeld(), 1);
        game.Seconds(kFlight);
        EXPECT_EQ(l.Stars(), before + c.stars);
        const std::vector<std::string> sent = l.analytics.Names(mark);
        if (c.event) EXPECT_EQ(sent, std::vector<std::string>{c.event});
        else EXPECT_TRUE(sent.empty());
    }
}

TEST(RewardsVideo, NoVideoReadyOpensTheWarningAndTheGiftComesBack) {
    Launches l;
    l.video.ready = false;
    GameHarness& game = l.Launch();
    ASSERT_TRUE(game.Click("GiftButton"));
    EmptyRound(l);
    EmptyRound(l);
    platform::ScopedLogCapture log;
    ASSERT_TRUE(game.Click("VideoButton"));
    EXPECT_TRUE(l.Shown("WarningWindow"));
    EXPECT_TRUE(l.Shown("GiftButton"));
    EXPECT_EQ(l.video.shows, 0);
    const auto lines = test_support::LinesAt(log, platform::LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "ADS NOT READY................"), 1);
    game.Seconds(0.5f);
    ASSERT_TRUE(game.Click("WarningOkButton"));
    game.Seconds(1.0f);
    EXPECT_FALSE(l.Shown("WarningWindow"));
}

TEST(RewardsShare, TheShareRewardIsPaidOncePerRecordAndEveryPressIsCounted) {
    Launches l;
    GameHarness& game = l.Launch();
    game.Play();
    l.ScoreTo(3);
    l.MissToPanel();
    EXPECT_EQ(l.Label("ShareBadgeText"), "+20");
    EXPECT_TRUE(l.Shown("ShareBadgeStar"));

    const int before = l.Stars();
    platform::ScopedLogCapture log;
    for (int press = 0; press < 3; ++press) {
        ASSERT_TRUE(game.Click("ShareButton"));
        game.Seconds(kFlight);
    }
    EXPECT_EQ(l.Stars(), before + 20);
    EXPECT_FALSE(l.Shown("ShareBadgeStar"));
    const auto lines = test_support::LinesAt(log, platform::LogLevel::Info);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "shareButtonBonus.HasBonus()"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "shareButtonBonus - no bonus!"), 2);
    int shared = 0;
    for (const rewards::Event& e : l.analytics.events) {
        if (e.name != "score_shared") continue;
        ++shared;
        EXPECT_EQ(e.params, (std::vector<std::pair<std::string, int>>{{"SCORE", 3}}));
    }
    EXPECT_EQ(shared, 3);

    // A round without a record takes the badge away; the next record brings it back.
    EmptyRound(l);
    EXPECT_FALSE(l.Shown("ShareBadgeStar"));
    game.Play();
    l.ScoreTo(4);
    l.MissToPanel();
    const int again = l.Stars();
    ASSERT_TRUE(game.Click("ShareButton"));
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), again + 20);
}

TEST(RewardsShare, TheInviteButtonDoesNothing) {
    Launches l;
    GameHarness& game = l.Launch();
    game.Seconds(1.5f);  // signed in
    const int stars = l.Stars();
    const std::size_t events = l.analytics.events.size();
    const std::size_t services = l.serviceLines.lines.size();
    ASSERT_TRUE(game.Click("InviteButton"));
    game.Seconds(kFlight);
    EXPECT_EQ(l.Stars(), stars);
    EXPECT_EQ(l.analytics.events.size(), events);
    EXPECT_EQ(l.serviceLines.lines.size(), services);
    EXPECT_TRUE(l.Shown("MainPanel"));
}

// The badge itself: its number, star and animation by state, and the pose it goes back to.
TEST(RewardsBadge, StatesShowTheNumberTheStarAndTheAnimationAfterTheDelay) {
    Launches l;
    GameHarness& game = l.Launch();
    game::BonusButton& badge = *l.menu().giftButtonBonus;
    ASSERT_NE(badge.starAnim, nullptr);
    engine::Transform& pose = badge.rectTransform->transform();
    const glm::vec3 scale = pose.localScale;
    ASSERT_TRUE(l.menu().giftReady);
    // Ready at launch: within the longest delay the animation is on and moves the badge.
    game.Seconds(game::BonusButton::MAX_ANIM_DELAY + 0.25f);
    EXPECT_TRUE(badge.starAnim->enabled());
    EXPECT_TRUE(badge.HasBonus());
    EXPECT_NE(pose.localScale, scale) << "the pulse under way";

    badge.SetBonusState(false, 0);
    EXPECT_FALSE(badge.HasBonus());
    EXPECT_FALSE(badge.starAnim->enabled());
    EXPECT_EQ(pose.localScale, badge.originalScale);
    EXPECT_EQ(badge.originalScale, scale);
    EXPECT_EQ(l.Label("GiftBadgeText"), "");
    EXPECT_FALSE(l.Shown("GiftBadgeStar"));

    badge.SetBonusState(true, 0);
    EXPECT_TRUE(l.Shown("GiftBadgeStar"));
    EXPECT_EQ(l.Label("GiftBadgeText"), "");
    EXPECT_FALSE(badge.starAnim->enabled()) << "only after the delay";
    EXPECT_LE(badge.waitTime.seconds, game::BonusButton::MAX_ANIM_DELAY);
    EXPECT_GE(badge.waitTime.seconds, 0.0f);
    game.Seconds(game::BonusButton::MAX_ANIM_DELAY + 0.05f);
    EXPECT_TRUE(badge.starAnim->enabled());
}

TEST(RewardsBadge, ABadgeWhoseButtonWasNeverUpTakesTheStandInScale) {
    Launches l;
    l.Launch();
    // The video button has never been shown: its badge has had no first frame.
    game::BonusButton& badge = *l.menu().videoButtonBonus;
    ASSERT_FALSE(l.Shown("VideoButton"));
    badge.SetBonusState(true, 0);
    EXPECT_EQ(badge.rectTransform->transform().localScale, glm::vec3(1.5f));
}

}  // namespace

// The countdown's label changes every second; a frame that re-writes it allocates nothing once
// its digits are in the atlas.
TEST(RewardsGift, TheCountdownsTicksAllocateNothing) {
    ASSERT_TRUE(AllocationCounterInstalled());
    Launches l;
    GameHarness& game = l.Launch();
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    engine::Renderer& renderer = *game.refs().renderer;
    renderer.SetFont(fonts->bold.get());
    ASSERT_TRUE(game.Click("GiftButton"));
    game.Seconds(12.0f);  // every digit has been shown
    ASSERT_TRUE(l.Shown("GiftTimeText"));
    std::uint64_t glyphsSeen = renderer.glyphAtlas()->stats().rasterized;
    std::size_t steadyAllocations = 0;
    int steadyFrames = 0;
    game.afterFrame = [&](std::size_t made) {
        const std::uint64_t glyphs = renderer.glyphAtlas()->stats().rasterized;
        if (glyphs == glyphsSeen) {
            steadyAllocations += made;
            ++steadyFrames;
        }
        glyphsSeen = glyphs;
    };
    const std::string before = l.Label("GiftTimeText");
    game.Seconds(20.0f);
    game.afterFrame = nullptr;
    EXPECT_NE(l.Label("GiftTimeText"), before);
    EXPECT_EQ(steadyAllocations, 0u) << "in " << steadyFrames << " frames";
    EXPECT_GT(steadyFrames, 1000);
}
