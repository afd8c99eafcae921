// The time challenge as a player plays it: sixty seconds on the clock, the result stored when it
// reaches 00:00, then the next hit ends the round half a second later (its points shown, the
// stored result kept) or the next miss ends it at once; a time bonus adds 15 to 24 seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/round/timer.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::PrefRecorder;
using test_support::TempDir;
using test_support::TestPlatform;

int Seconds(const std::string& text) {
    int m = -1, s = -1;
    if (std::sscanf(text.c_str(), "%d:%d", &m, &s) != 2) return -1;
    return m * 60 + s;
}

std::string Clock(int seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    return text;
}

// A later launch with its data in a scratch folder, a time challenge started.
struct TimeRound {
    TimeRound() {
        platform.services.dataDir = dir.path();
        game.Frames(3);
        game.refs().gameManager->SetMode(Constants::MODE_TIME);
        game.Play();
        startedAt = game.scene().time().time;
    }
    game::Timer& timer() const { return *game.refs().timer; }
    bool Hit(Outcome o) const { return o == Outcome::Hit || o == Outcome::Centre; }
    // Frames until the clock has run out (at most 90 s).
    bool RunOut() {
        for (int i = 0; i < 90 * 60 && !timer().timeRunOut; ++i) game.Frames(1);
        return timer().timeRunOut;
    }
    bool ScreenshotWritten() const { return std::filesystem::exists(dir.path() + "/new_record.jpg"); }
    engine::GameObject* MainPanel() { return game.scene().FindByName("MainPanel"); }

    TempDir dir;
    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
    double startedAt = 0.0;
};

TEST(RoundsTime, TheClockCountsDownAndTheNextHitEndsTheRoundHalfASecondLater) {
    TimeRound round;
    // A hit on the first target (its motion drawn at random) gives the round its points and its
    // record.
    ASSERT_TRUE(round.Hit(round.player.ShootMoving(0.6f)));
    const int score = round.game.refs().scoreManager->score;
    ASSERT_GT(score, 0);
    ASSERT_TRUE(round.RunOut());

    // 01:00, 00:59, … 00:00, a second apart, from the start of the round.
    const auto texts = round.recorder.Of("timer");
    ASSERT_EQ(texts.size(), 61u);
    for (int k = 0; k <= 60; ++k) {
        EXPECT_EQ(texts[static_cast<std::size_t>(k)].text, Clock(60 - k));
        EXPECT_NEAR(texts[static_cast<std::size_t>(k)].time - round.startedAt, k, kFrame) << texts[k].text;
    }
    // At 00:00 the result is stored, and nothing else ends.
    const auto results = round.recorder.Of("result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].value, Constants::MODE_TIME);
    EXPECT_EQ(results[0].extra, score);
    EXPECT_EQ(results[0].time, texts.back().time);
    EXPECT_EQ(round.platform.prefs.GetInt("last_time"), score);
    EXPECT_EQ(round.platform.prefs.GetInt("best_time"), score);
    round.game.Seconds(1.0f);
    EXPECT_TRUE(round.recorder.Of("stop").empty());
    EXPECT_TRUE(round.game.refs().projectile->isActive);
    EXPECT_TRUE(round.timer().gameObject().activeSelf());

    // The next hit: its points are shown, the clock is hidden, no target follows.
    PrefRecorder prefs(round.platform.prefs);
    const std::size_t mark = round.recorder.Mark();
    ASSERT_TRUE(round.Hit(round.player.ShootMoving(0.6f)));
    const rounds::Report* hit = round.recorder.First("popup", {}, mark);
    ASSERT_NE(hit, nullptr);
    const double hitAt = hit->time;
    const auto popups = round.recorder.Of("popup", mark);
    ASSERT_EQ(popups.size(), 1u);
    const int points = round.game.refs().scoreManager->score - score;
    EXPECT_GT(points, 0);
    EXPECT_EQ(popups[0].text, "+" + std::to_string(points));
    EXPECT_FALSE(round.timer().gameObject().activeSelf());
    round.game.Seconds(0.45f);
    EXPECT_TRUE(round.recorder.Of("stop", mark).empty());
    round.game.Seconds(0.1f);
    const auto stops = round.recorder.Of("stop", mark);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NEAR(stops[0].time - hitAt, 0.5, kFrame);
    round.game.Seconds(1.0f);
    ASSERT_TRUE(round.MainPanel()->activeSelf());
    const rounds::Report* panel = round.recorder.Shown("mainPanel", mark);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->time - hitAt, 1.5, kFrame);
    EXPECT_TRUE(round.recorder.Of("target", mark).empty());
    // The stored result is still the one of 00:00, and no screenshot was taken.
    EXPECT_EQ(round.recorder.Of("result", mark).size(), 0u);
    EXPECT_EQ(prefs.Writes("last_time"), 0);
    EXPECT_EQ(prefs.Writes("best_time"), 0);
    EXPECT_EQ(round.platform.prefs.GetInt("last_time"), score);
    round.game.Frames(2);
    EXPECT_FALSE(round.ScreenshotWritten());
    EXPECT_EQ(round.recorder.Of("file").size(), 0u);
}

TEST(RoundsTime, OnceTheHitAfterTheClockDecidesTheEndTheSlingshotTakesNoShot) {
    TimeRound round;
    ASSERT_TRUE(round.Hit(round.player.ShootMoving(0.6f)));
    const int score = round.game.refs().scoreManager->score;
    ASSERT_TRUE(round.RunOut());
    ASSERT_TRUE(round.Hit(round.player.ShootMoving(0.6f)));
    const std::size_t mark = round.recorder.Mark();
    EXPECT_FALSE(round.game.refs().projectile->isActive);

    // A pull within the half second before the round stops, dragged far below the window: a
    // stone launched from there would be in the miss zone at once.
    round.game.Pull(glm::vec2(0.0f, -2000.0f), 0.1f);
    round.game.Seconds(2.0f);
    EXPECT_TRUE(round.recorder.Of("shot", mark).empty());
    EXPECT_EQ(round.recorder.Count("sound", "PlayMissSound", mark), 0);
    // One end: the result of 00:00 stays the only one, one stop, the panel once, no screenshot.
    const auto results = round.recorder.Of("result");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].extra, score);
    EXPECT_EQ(round.platform.prefs.GetInt("last_time"), score);
    EXPECT_EQ(round.recorder.Of("stop").size(), 1u);
    int panels = 0;
    for (const rounds::Report& r : round.recorder.Of("panel", mark)) panels += r.text == "mainPanel" && r.value == 1;
    EXPECT_EQ(panels, 1);
    EXPECT_FALSE(round.ScreenshotWritten());
}

TEST(RoundsTime, AMissAfterTheClockEndsTheRoundAtOnce) {
    TimeRound round;
    // A miss while the clock runs costs nothing.
    ASSERT_NE(round.player.WaitForTarget(), nullptr);
    round.game.Seconds(0.5f);  // the main panel leaves
    ASSERT_EQ(round.player.Miss(), Outcome::Miss);
    EXPECT_TRUE(round.recorder.Of("stop").empty());
    ASSERT_TRUE(round.Hit(round.player.ShootMoving(0.6f)));
    const int score = round.game.refs().scoreManager->score;
    ASSERT_TRUE(round.RunOut());
    ASSERT_EQ(round.recorder.Of("result").size(), 1u);

    const std::size_t mark = round.recorder.Mark();
    ASSERT_EQ(round.player.Miss(), Outcome::Miss);
    const rounds::Report* missed = round.recorder.First("sound", "PlayMissSound", mark);
    ASSERT_NE(missed, nullptr);
    const double missAt = missed->time;
    const auto stops = round.recorder.Of("stop", mark);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].time, missAt);
    EXPECT_FALSE(round.timer().gameObject().activeSelf());
    EXPECT_FALSE(round.game.refs().projectile->isActive);
    // The round's end stores the result again, with the same score, and a record round leaves
    // its screenshot.
    const auto results = round.recorder.Of("result", mark);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].extra, score);
    EXPECT_TRUE(round.ScreenshotWritten());
    round.game.Seconds(1.05f);
    const rounds::Report* panel = round.recorder.Shown("mainPanel", mark);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->time - missAt, 1.0, kFrame);
}

TEST(RoundsTime, ATimeBonusAddsFifteenToTwentyFourSeconds) {
    TimeRound round;
    // The bonus is offered once 25 s or less are left; misses count towards it.
    for (int i = 0; i < 60 * 60 && round.timer().HasEnoughTime(); ++i) round.game.Frames(1);
    ASSERT_FALSE(round.timer().HasEnoughTime());
    engine::GameObject& bonus = *round.game.refs().bonus;
    for (int i = 0; i < 20 && !bonus.activeInHierarchy(); ++i) ASSERT_EQ(round.player.Miss(), Outcome::Miss);
    ASSERT_TRUE(bonus.activeInHierarchy());
    const std::size_t mark = round.recorder.Mark();
    const int shownBefore = Seconds(round.recorder.Of("timer").back().text);
    ASSERT_EQ(round.player.ShootAt(bonus.transform().position()), Outcome::Bonus);

    const auto texts = round.recorder.Of("timer", mark);
    ASSERT_FALSE(texts.empty());
    const rounds::Report* given = round.recorder.First("analytics", "time_bonus", mark);
    ASSERT_NE(given, nullptr);
    // The raised value shows at once: the value stored after the last step, plus the bonus.
    const rounds::Report& raised = texts.back();
    EXPECT_EQ(raised.time, given->time);
    const int before = texts.size() > 1 ? Seconds(texts[texts.size() - 2].text) : shownBefore;
    const int bonusSeconds = Seconds(raised.text) - (before - 1);
    EXPECT_GE(bonusSeconds, Constants::TIME_BONUS_MIN);
    EXPECT_LE(bonusSeconds, Constants::TIME_BONUS_MAX - 1);
    EXPECT_EQ(round.recorder.Count("sound", "PlayNewItemSound", mark), 1);
    // The next step shows the same value once more, then the count goes on.
    round.game.Seconds(2.0f);
    const auto after = round.recorder.Of("timer", mark);
    ASSERT_GE(after.size(), texts.size() + 2);
    EXPECT_EQ(after[texts.size()].text, raised.text);
    EXPECT_EQ(Seconds(after[texts.size() + 1].text), Seconds(raised.text) - 1);
}

}  // namespace
