// The services' own screens through the real scene, with the local services drawing on them:
// what each screen lists, that it takes taps and the back key before the menus, that every answer
// comes once and after the screen has gone, the reward clip's skip and its end, the house ad in
// the player's language, screens that wait their turn, and long texts cut to fit.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/text_layout.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/level_controller.h"
#include "game/scene/service_overlay.h"
#include "game/services/messages.h"
#include "platform/ads/local_interstitial.h"
#include "platform/ads/rewarded_video.h"
#include "platform/games_service/local_games_service.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/platform/service_testing.h"
#include "tests/support/game_harness.h"

namespace {

using game::GPSids;
using game::Messages;
using game::ServiceOverlay;
using platform::service_testing::ReportLines;
using platform::service_testing::TempDir;
using Screen = ServiceOverlay::Screen;

// Runs the local services against the harness's scene. A test calls Launch first, because game and
// overlay are null until then, and SignIn next if it needs the games service signed in. What the
// services report is gathered as lines in reports.
class Overlay : public ::testing::Test {
protected:
    // The language, the service pointers and the screens' callback are all set before the harness
    // is made, because the scene is built there. A null language leaves the preference as it is. A
    // failed assertion in here leaves only this method, not the test that called it.
    void Launch(const char* language = nullptr) {
        if (language) platform.prefs.SetString("language", language);
        platform.services.gamesService = &games;
        platform.services.rewardedVideo = &video;
        platform.services.interstitialAds = &ads;
        platform.services.setServiceScreens = [this](platform::GamesServiceScreens* g, platform::AdScreens* a) {
            games.SetScreens(g);
            video.SetScreens(a);
            ads.SetScreens(a);
        };
        games.SetObserver(&reports);
        video.SetObserver(&reports);
        ads.SetObserver(&reports);
        game = std::make_unique<test_support::GameHarness>(platform);
        game->Seconds(1.0f);  // the main panel is up
        overlay = game->refs().serviceOverlay;
        ASSERT_NE(overlay, nullptr);
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(game->gameScene().assetFailures().empty()) << game->gameScene().assetFailures().front();
    }
    // Needs Launch before it, as the sign-in is given a frame of the harness to come through.
    void SignIn() {
        games.Configure({.enableSavedGames = true});
        games.Activate();
        games.Authenticate(nullptr);
        game->Frames(1);
        ASSERT_TRUE(games.IsAuthenticated());
    }
    // A test may have ended the scene itself already: resetting an empty pointer does nothing.
    ~Overlay() override {
        game.reset();
        platform.Relaunch();  // the scene's objects (the game's ad among them) go before the services
    }
    // Counts whole lines that are equal to the given one, so a test can tell an answer that came
    // twice from one that came once.
    int Reports(const std::string& line) const {
        return static_cast<int>(std::count(reports.lines.begin(), reports.lines.end(), line));
    }
    // The name must exist in the scene, since the result is dereferenced unchecked. Hidden objects
    // are found as well, which is what lets Up answer false for them.
    engine::GameObject& Object(const char* name) { return *game->scene().FindByName(name); }
    const std::string& Label(const char* name) { return Object(name).GetComponent<engine::Text>()->text(); }
    bool Up(const char* name) { return Object(name).activeInHierarchy(); }
    // The press and the release each get a frame of their own, so a call moves the scene on by two
    // frames, about 0.03 s of a running clip.
    void BackKey() {
        game->refs().input->KeyDown(engine::Key::Back);
        game->Frames(1);
        game->refs().input->KeyUp(engine::Key::Back);
        game->Frames(1);
    }

    // Members are built in this order and destroyed in reverse: the services take the platform's
    // main loop and clock, and the games service the folder's path, so both stand before them.
    test_support::TestPlatform platform;
    TempDir dir;
    platform::LocalGamesService games{
        {.dataDir = dir.path(),
         .userName = "ana",
         .achievements = {{std::string(GPSids::achievement_bulls_eye), "Bull's-eye"},
                          {std::string(GPSids::achievement_2_bulls_eyes_in_a_row), "2 bull's-eyes in a row"},
                          {std::string(GPSids::achievement_3_bulls_eyes_in_a_row), "3 bull's-eyes in a row"}},
         .leaderboards = {{"board_endless", "Endless", Messages::ENDLESS},
                          {"board_time", "Time challenge", Messages::TIME},
                          {"board_bunny", "Protect the bunny", Messages::BUNNY}}},
        platform.mainLoop,
        platform.clock};
    platform::LocalRewardedVideo video{platform.mainLoop};
    // The house ad carries its words twice, as English text and as message numbers. The test that
    // launches in German finds the translated words on the card, not these.
    platform::LocalInterstitialAds ads{
        {.online = [] { return true; },
         .houseAds = {{"Protect the bunny", "Can you beat it?", "art/field/bunny_idle.svg", Messages::BUNNY,
                       Messages::CAN_YOU_BEAT}},
         .useWorkerThread = false},
        platform.mainLoop,
        platform.clock};
    ReportLines reports;
    std::unique_ptr<test_support::GameHarness> game;
    // Belongs to the scene, so it is valid only from Launch until game is reset.
    ServiceOverlay* overlay = nullptr;
};

TEST_F(Overlay, AchievementsListEveryOneLockedOrUnlockedWithItsTimeAndTheCloseAnswersOnce) {
    Launch();
    SignIn();
    games.ReportProgress(GPSids::achievement_bulls_eye, 100.0, nullptr);
    // ScreenDate shows nothing finer than minutes. Ninety seconds always cross into another
    // minute, so the two dates must read differently.
    platform.clock.Set(platform.clock.NowTicks() + 90 * platform::kTicksPerSecond);
    games.ReportProgress(GPSids::achievement_3_bulls_eyes_in_a_row, 100.0, nullptr);
    // Taken from the service before the screen is shown, so each row is checked against the
    // service's own data and order.
    const platform::AchievementsScreen expected = games.Achievements();
    games.ShowAchievementsUI();
    game->Frames(1);

    ASSERT_EQ(overlay->showing(), Screen::Achievements);
    ASSERT_EQ(overlay->rowsShown(), 3);
    for (int i = 0; i < 3; ++i) {
        const ServiceOverlay::Row& row = overlay->rows()[static_cast<std::size_t>(i)];
        const platform::AchievementRow& want = expected.rows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(want.title);
        EXPECT_TRUE(row.root->activeInHierarchy());
        EXPECT_EQ(row.title->text(), want.title);
        EXPECT_EQ(row.detail->text(), want.unlocked ? game::ScreenDate(want.unlockedTicks) : "");
        EXPECT_EQ(row.mark->activeSelf(), want.unlocked);
    }
    // The locked achievement stays between the two unlocked ones: the list keeps the configured
    // order and does not group by state. It also makes sure that the loop above has met both kinds
    // of row.
    EXPECT_TRUE(expected.rows[0].unlocked && !expected.rows[1].unlocked && expected.rows[2].unlocked);
    EXPECT_NE(overlay->rows()[0].detail->text(), overlay->rows()[2].detail->text()) << "unlocked a minute and a half apart";

    // Over the menus: the main panel's buttons are out of reach.
    EXPECT_FALSE(game->Click("PlayButton"));
    EXPECT_FALSE(game->refs().levelController->IsRoundInProgress());
    EXPECT_EQ(Reports("games ShowAchievementsUI ok"), 0) << "no answer while the screen is up";

    EXPECT_TRUE(game->Click("ServiceScreenCloseButton"));
    EXPECT_EQ(overlay->showing(), Screen::None);
    EXPECT_FALSE(Up("ServiceScreen"));
    // A second tap finds no button to press, so it cannot bring a second answer.
    EXPECT_FALSE(game->Click("ServiceScreenCloseButton"));
    // The answer is counted a few frames after the close, which leaves time for a wrong second one
    // to show up.
    game->Frames(3);
    EXPECT_EQ(Reports("games ShowAchievementsUI ok"), 1);
    EXPECT_TRUE(game->Click("PlayButton")) << "the menus take taps again";
}

TEST_F(Overlay, LeaderboardsShowEachModesBestWithItsDateInThePlayersLanguage) {
    Launch("de");
    SignIn();
    const std::int64_t minutes = 60 * platform::kTicksPerSecond;
    games.ReportScore(12, "board_endless", nullptr);
    // Three scores go to one board five minutes apart: 12, then 40, then 7. The row must show 40
    // with the date of the second post, so the lower score that follows may change neither.
    platform.clock.Set(platform.clock.NowTicks() + 5 * minutes);
    games.ReportScore(40, "board_endless", nullptr);
    // Read before the clock moves on again, so it is the time at which 40 was posted.
    const std::int64_t bestPosted = platform.clock.NowTicks();
    platform.clock.Set(platform.clock.NowTicks() + 5 * minutes);
    games.ReportScore(7, "board_endless", nullptr);
    games.ReportScore(25, "board_time", nullptr);
    games.ShowLeaderboardUI();
    game->Frames(1);

    ASSERT_EQ(overlay->showing(), Screen::Leaderboards);
    ASSERT_EQ(overlay->rowsShown(), 3);
    const game::GameManager& gm = *game->refs().gameManager;
    struct Want {
        int message;
        const char* value;
        bool dated;
    };
    // The bunny board has no score, and its row still appears, with a dash for the value and no
    // date.
    const Want want[] = {{Messages::ENDLESS, "40", true}, {Messages::TIME, "25", true}, {Messages::BUNNY, "-", false}};
    for (int i = 0; i < 3; ++i) {
        const ServiceOverlay::Row& row = overlay->rows()[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.title->text(), gm.GetI18NString(want[i].message));
        EXPECT_EQ(row.value->text(), want[i].value);
        EXPECT_EQ(row.detail->text().empty(), !want[i].dated);
        EXPECT_FALSE(row.mark->activeSelf());
    }
    // The loop compares each title with the game's own lookup, which would agree in any language.
    // The literal word proves that the lookup really is in German.
    EXPECT_EQ(overlay->rows()[0].title->text(), "Endlos");
    EXPECT_EQ(overlay->rows()[0].detail->text(), game::ScreenDate(bestPosted)) << "the best score's own date";
}

TEST_F(Overlay, TheBackKeyClosesTheScreenAndNeverReachesTheMenus) {
    Launch();
    SignIn();
    games.ShowAchievementsUI();
    game->Frames(1);
    ASSERT_EQ(overlay->showing(), Screen::Achievements);
    BackKey();
    EXPECT_EQ(overlay->showing(), Screen::None);
    EXPECT_EQ(game->refs().menuController->windowState, game::MenuController::WindowState::MENU);
    EXPECT_FALSE(Up("MessageWindow")) << "no quit question";
    // The back key counts as a close like the button does, and the service answers once for it.
    EXPECT_EQ(Reports("games ShowAchievementsUI ok"), 1);
    // With the screen gone, the back key is the menus' again.
    BackKey();
    EXPECT_TRUE(Up("MessageWindow"));
}

struct ClipCase {
    const char* name;
    float skipAt;  // seconds into the clip; 0: watched to the end
    platform::ShowResult result;
};

class OverlayClip : public Overlay, public ::testing::WithParamInterface<ClipCase> {};

// The clip is followed by its own clock: at about 1.9 s there is no skip yet, and after 2 s there
// is. From there a case either skips at its given time or lets the clip run out, and in both ways
// exactly one result must come.
TEST_P(OverlayClip, OffersSkipAfterTwoSecondsAndEndsOnce) {
    const ClipCase& c = GetParam();
    Launch();
    video.Initialize("game");
    std::vector<platform::ShowResult> results;
    video.Show({}, [&](platform::ShowResult r) { results.push_back(r); });
    ASSERT_EQ(overlay->showing(), Screen::RewardClip);
    game->Seconds(0.5f);
    // The count starts half a second in, so what is allocated to open the screen is left out and
    // only the running clip is measured.
    game->ResetTickAllocations();
    game->Seconds(1.4f);  // the film, the progress and the time left run without allocating
    EXPECT_EQ(game->tickAllocations(), 0u);
    EXPECT_FALSE(Up("VideoSkipButton"));
    EXPECT_FALSE(game->Click("VideoSkipButton"));
    BackKey();  // no skip before it is offered, and no quit question either
    EXPECT_EQ(overlay->showing(), Screen::RewardClip);
    EXPECT_FALSE(Up("MessageWindow"));
    // The clip is over a little after 5 s at the latest, so about 3 s are left here, and the label
    // counts a second that has begun as a full one.
    EXPECT_EQ(Label("RewardClipTimeText"), "0:04");
    if (c.skipAt > 0.0f) {
        // Waits for what is missing to the wanted time, however many frames the steps above have
        // used: from about 1.93 s, a skip at 2.05 s needs some 0.12 s more.
        game->Seconds(c.skipAt - static_cast<float>(overlay->clipTime()));
        EXPECT_TRUE(Up("VideoSkipButton"));
        EXPECT_TRUE(game->Click("VideoSkipButton"));
        EXPECT_FALSE(game->Click("VideoSkipButton"));
    } else {
        // Brings the clip to about 3.9 s, where it must still be running without a result. The 1.2
        // s after that take it past its end.
        game->Seconds(2.0f);
        EXPECT_TRUE(Up("VideoSkipButton")) << "offered from 2 s on";
        EXPECT_TRUE(results.empty());
        game->Seconds(1.2f);
    }
    EXPECT_EQ(overlay->showing(), Screen::None);
    // Longer than a whole clip, so a second result, or a clip that went on unseen, would show in
    // the list.
    game->Seconds(6.0f);
    EXPECT_EQ(results, std::vector<platform::ShowResult>{c.result});
    EXPECT_TRUE(video.IsReady()) << "ready for the next one";
}

// 2.05 s is just past the moment skip is offered, and 4.5 s is shortly before the end; both have
// to count as skipped and not as finished.
INSTANTIATE_TEST_SUITE_P(Cases, OverlayClip,
                         ::testing::Values(ClipCase{"Watched", 0.0f, platform::ShowResult::Finished},
                                           ClipCase{"SkippedAt2", 2.05f, platform::ShowResult::Skipped},
                                           ClipCase{"SkippedAt4", 4.5f, platform::ShowResult::Skipped}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Overlay, AClipCutShortByTheScenesEndIsInterrupted) {
    Launch();
    video.Initialize("game");
    std::vector<platform::ShowResult> results;
    video.Show({}, [&](platform::ShowResult r) { results.push_back(r); });
    game->Seconds(1.0f);
    game.reset();
    platform.Relaunch();
    // The harness that ran the frames is gone, so the test drains the main loop itself to let the
    // waiting answer through.
    platform.mainLoop.Drain();
    // A clip that the scene's end cuts off is reported as failed: it was neither watched to the
    // end nor skipped by the player.
    EXPECT_EQ(results, std::vector<platform::ShowResult>{platform::ShowResult::Failed});
    EXPECT_TRUE(video.IsReady());
}

TEST_F(Overlay, TheHouseAdSpeaksThePlayersLanguageAndItsCloseRaisesClosedOnce) {
    Launch("de");
    std::unique_ptr<platform::InterstitialAd> ad = ads.CreateInterstitial("unit");
    int opened = 0, closed = 0, leaving = 0;
    ad->SetHandlers({.onAdOpening = [&] { ++opened; },
                     .onAdClosed = [&] { ++closed; },
                     .onAdLeavingApplication = [&] { ++leaving; }});
    ad->LoadAd({});
    // This fixture sets no load delay of its own, so the ad gets 0.6 s to load before it is asked
    // for.
    game->Seconds(0.6f);
    ASSERT_TRUE(ad->IsLoaded());
    ad->Show();
    ASSERT_EQ(overlay->showing(), Screen::HouseAd);
    EXPECT_EQ(Label("HouseAdTitle"), "Beschütze den Hasen");
    EXPECT_EQ(Label("HouseAdText"), "Kannst du ihn schlagen?");
    EXPECT_TRUE(Up("HouseAdImage"));
    EXPECT_FALSE(game->Click("PlayButton"));
    game->Frames(2);
    EXPECT_EQ(closed, 0);

    EXPECT_TRUE(game->Click("AdCloseButton"));
    // The first tap has taken the card away, so this one finds nothing, and the closed count below
    // must stay at one.
    EXPECT_FALSE(game->Click("AdCloseButton"));
    game->Frames(2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(leaving, 0);
    EXPECT_EQ(overlay->showing(), Screen::None);
    // The handlers refer to the counters above, which are declared after the ad and would be
    // destroyed before it. Ending the ad here keeps the handlers from outliving them.
    ad.reset();
}

TEST_F(Overlay, AScreenAskedForWhileAnotherIsUpWaitsItsTurn) {
    Launch();
    SignIn();
    video.Initialize("game");
    games.ShowAchievementsUI();
    std::vector<platform::ShowResult> results;
    video.Show({}, [&](platform::ShowResult r) { results.push_back(r); });
    games.ShowLeaderboardUI();
    EXPECT_EQ(overlay->showing(), Screen::Achievements);
    // The clip and the leaderboards, in the order they were asked for. The screen that is up does
    // not count as waiting.
    EXPECT_EQ(overlay->waiting(), 2u);
    // Longer than the clip itself: had it begun to run while it waited, its result would be here
    // by now.
    game->Seconds(6.0f);
    EXPECT_TRUE(results.empty()) << "the clip has not started yet";

    EXPECT_TRUE(game->Click("ServiceScreenCloseButton"));
    EXPECT_EQ(overlay->showing(), Screen::RewardClip);
    EXPECT_LT(overlay->clipTime(), 0.02) << "from its own start";
    // The clip ends by itself, and the leaderboards follow without a tap.
    game->Seconds(5.2f);
    EXPECT_EQ(results, std::vector<platform::ShowResult>{platform::ShowResult::Finished});
    EXPECT_EQ(overlay->showing(), Screen::Leaderboards);
    EXPECT_TRUE(game->Click("ServiceScreenCloseButton"));
    game->Frames(2);
    // The service answers for its latest screen only.
    EXPECT_EQ(Reports("games ShowLeaderboardUI ok"), 1);
    EXPECT_EQ(overlay->waiting(), 0u);
}

TEST_F(Overlay, AListLongerThanAnyBeforeGrowsItsRowsAndAShorterOneHidesTheRest) {
    Launch();
    SignIn();
    platform::AchievementsScreen many;
    for (int i = 0; i < 14; ++i) many.rows.push_back({"id" + std::to_string(i), "Entry " + std::to_string(i)});
    int closes = 0;
    // Goes straight to the overlay and past the service, which knows only three achievements. The
    // close is therefore counted by this callback and not in the reports.
    overlay->ShowAchievements(many, [&] { ++closes; });
    game->Frames(1);
    EXPECT_EQ(overlay->rowsShown(), 14);
    EXPECT_EQ(overlay->rows()[13].title->text(), "Entry 13");
    EXPECT_TRUE(game->Click("ServiceScreenCloseButton"));
    games.ShowAchievementsUI();
    game->Frames(1);
    // Rows are kept once they are made: the shorter list uses the first three of the fourteen and
    // hides the others. rowsShown, and not the size of rows, tells how many are in use.
    EXPECT_EQ(overlay->rows().size(), 14u) << "kept";
    EXPECT_EQ(overlay->rowsShown(), 3);
    EXPECT_TRUE(overlay->rows()[2].root->activeSelf());
    EXPECT_FALSE(overlay->rows()[3].root->activeSelf());
    // Opening the second list must not call the first list's callback again.
    EXPECT_EQ(closes, 1);
}

TEST(OverlayDate, IsTheLocalDateAndMinute) {
    // The seconds are dropped and not rounded: 02:15:59 reads 02:15. The second case shows the
    // leading zeros of month, day and hour.
    EXPECT_EQ(game::ScreenDate(platform::TicksFromCivil(2026, 12, 23, 2, 15, 59)), "2026-12-23 02:15");
    EXPECT_EQ(game::ScreenDate(platform::TicksFromCivil(2027, 1, 1, 0, 0, 0)), "2027-01-01 00:00");
}

struct FitCase {
    const char* name;
    const char* text;
    // True when the text is too long for the box even at the smallest size and must end in an
    // ellipsis; otherwise it has to come back unchanged.
    bool cut;
};

class OverlayFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(OverlayFit, ALongEntryIsCutToFitAtACharacter) {
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    const FitCase& c = GetParam();
    engine::TextLayout measure;
    const glm::vec2 box(500.0f, 64.0f);  // a row's name at 44, down to 32
    const std::string fitted = game::FitWithEllipsis(measure, c.text, fonts->bold.get(), 44.0f, 32.0f, box);
    // Measures the result again with the same font, sizes and box as the call above, so the fit is
    // checked and not taken on the function's word.
    const engine::TextLayoutResult m =
        measure.Measure(fitted, {.font = fonts->bold.get(), .size = 44.0f, .minSize = 32.0f}, {{0, 0}, box});
    EXPECT_TRUE(m.fits) << fitted;
    if (!c.cut) {
        EXPECT_EQ(fitted, c.text);
        return;
    }
    // One character, but three bytes in UTF-8. All the lengths below are in bytes.
    const std::string ellipsis = "\xE2\x80\xA6";
    ASSERT_GT(fitted.size(), ellipsis.size());
    EXPECT_EQ(fitted.substr(fitted.size() - ellipsis.size()), ellipsis);
    const std::string kept = fitted.substr(0, fitted.size() - ellipsis.size());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. It also fails if the cut went through the middle of a character and left changed
    // bytes.
    EXPECT_EQ(std::string(c.text).rfind(kept, 0), 0u) << "the text's own start";
    // The most that fits: one more character would not.
    const std::string rest = std::string(c.text).substr(kept.size());
    // Finds the length of the next whole character: bytes of the form 10xxxxxx continue the one
    // before them. A Latin letter gives 1, a Cyrillic one 2.
    std::size_t next = 1;
    while (next < rest.size() && (static_cast<unsigned char>(rest[next]) & 0xC0) == 0x80) ++next;
    const std::string longer = kept + rest.substr(0, next) + ellipsis;
    // When the text goes on with a space, nothing is asked of the longer version; only a visible
    // character has to make it too wide.
    if (rest[0] != ' ') {
        EXPECT_FALSE(measure.Measure(longer, {.font = fonts->bold.get(), .size = 44.0f, .minSize = 32.0f}, {{0, 0}, box}).fits);
    }
}

// The house ad speaks the game's own words: every mode's and the lottery's name in its title band,
// the short lines below, in every language, each in its box at most at the label's least size.
TEST(OverlayHouseAd, TheGamesWordsFitTheCardInEveryLanguage) {
    namespace fs = std::filesystem;
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    const fs::path assets(TARVONIX_ASSETS_DIR);
    std::ifstream layoutFile(assets / "ui" / "overlay_house_ad.json");
    const nlohmann::json layout = nlohmann::json::parse(layoutFile);
    struct Box {
        glm::vec2 size;
        float text, least;
        bool regular;
    };
    std::map<std::string, Box> boxes;
    for (const nlohmann::json& e : layout["elements"]) {
        // Elements without text have nothing to measure. For the others, a missing least size
        // means the text may not shrink at all, and a missing weight means bold.
        if (!e.contains("text")) continue;
        const nlohmann::json& t = e["text"];
        boxes[e["name"]] = {{e["size"][0].get<float>(), e["size"][1].get<float>()}, t["size"].get<float>(),
                            t.value("min", t["size"].get<float>()), t.value("weight", "bold") == "regular"};
    }
    // Checked first, because at() below throws for a label that is not in the map.
    ASSERT_TRUE(boxes.count("HouseAdTitle") && boxes.count("HouseAdText"));
    const std::pair<const char*, std::vector<int>> words[] = {
        {"HouseAdTitle", {Messages::ENDLESS, Messages::TIME, Messages::BUNNY, Messages::GET_NEW, Messages::CUSTOM}},
        {"HouseAdText", {Messages::CAN_YOU_BEAT, Messages::NEW}}};
    engine::TextLayout measure;
    int measured = 0;
    for (const auto& dir : fs::directory_iterator(assets / "locale")) {
        // The folder's name is the language and also the end of the file's name: the folder de
        // holds i18n_de.
        const std::string language = dir.path().filename().string();
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file((dir.path() / ("i18n_" + language)).c_str())) << language;
        for (const auto& [label, ids] : words) {
            const Box& box = boxes.at(label);
            for (int id : ids) {
                // A number that the file lacks gives an empty node, whose attribute reads as an
                // empty string. The check on the next line then names the language and the missing
                // number.
                const std::string text =
                    doc.select_node(("//string[@id='" + std::to_string(id) + "']").c_str()).node().attribute("text").as_string();
                ASSERT_FALSE(text.empty()) << language << " " << id;
                const engine::TextLayoutResult r =
                    measure.Measure(text, {.font = box.regular ? fonts->regular.get() : fonts->bold.get(), .size = box.text,
                                           .minSize = box.least},
                                    {{0.0f, 0.0f}, box.size});
                // A character the font does not have fails the test even when the text fits its
                // box.
                EXPECT_TRUE(r.fits && r.unknownCharacters == 0)
                    << language << " \"" << text << "\" in " << label << ": " << r.extent.x << " x " << r.extent.y << " at "
                    << r.size;
                ++measured;
            }
        }
    }
    // Thirteen languages with seven texts each, five for the title and two for the line below,
    // make 91. The exact count notices a language folder that has gone missing, and has to be
    // raised when one is added.
    EXPECT_EQ(measured, 13 * 7);
}

// The Latin name has no spaces, so its cut has to fall inside a word. The Cyrillic one has letters
// of two bytes, where a cut at any byte could split a character.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverlayFit,
    ::testing::Values(FitCase{"Short", "Bull's-eye", false}, FitCase{"Shrinks", "15 bull's-eyes in a row", false},
                      FitCase{"Latin", "Tarvonix_Saved_Game_with_a_name_far_too_long_for_its_card", true},
                      FitCase{"Cyrillic", "Сохранённая игра с очень длинным названием для карточки", true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// An overlay whose layouts did not load (the app refuses to start then; a test scene need not):
// every screen ends at once, the chooser in a way its service will not show again.
TEST(OverlayWithoutLayouts, AnswersEveryScreenAtOnceAsUnseen) {
    test_support::TestPlatform platform;
    platform::ScopedLogCapture log;
    ServiceOverlay* overlay = nullptr;
    {
        // The overlay is created and wired, with nothing in its layouts, before the construction
        // block closes. The pointer is declared outside, since the scene keeps the object after
        // the block.
        engine::Scene::Construction block(platform.scene());
        overlay = &platform.scene().CreateObject("Overlay").AddComponent<ServiceOverlay>();
        overlay->Wire({}, {});
    }
    int closed = 0;
    std::vector<platform::SavedGamesChoice> choices;
    std::vector<platform::ClipEnd> clips;
    std::vector<platform::HouseAdEnd> ads;
    // No frame is run in this test, so each callback has to be called from within the request
    // itself.
    overlay->ShowAchievements({}, [&] { ++closed; });
    overlay->ShowSavedGames({}, [&](platform::SavedGamesChoice c) { choices.push_back(c); });
    overlay->PlayRewardClip({}, [&](platform::ClipEnd e) { clips.push_back(e); });
    overlay->ShowHouseAd({}, [&](platform::HouseAdEnd e) { ads.push_back(e); });
    EXPECT_EQ(closed, 1);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(choices[0].kind, platform::SavedGamesChoice::Kind::Picked);
    // A pick of row -1 points at none of the saved games.
    EXPECT_EQ(choices[0].row, -1);
    EXPECT_EQ(clips, std::vector<platform::ClipEnd>{platform::ClipEnd::Interrupted});
    EXPECT_EQ(ads, std::vector<platform::HouseAdEnd>{platform::HouseAdEnd::Closed});
    EXPECT_EQ(overlay->showing(), Screen::None);
    // One warning for each of the four requests, so none of the screens is dropped silently.
    EXPECT_EQ(test_support::LinesAt(log, platform::LogLevel::Warning).size(), 4u);
}

}  // namespace
