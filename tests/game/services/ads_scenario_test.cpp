// Interstitials and the saved-games chooser as a player meets them, through taps only, with the
// local stand-ins drawing on the game's own screens: the menu's cadence (loaded on the first play
// after the first panel, shown at the fifth showing), the house ad whose close prepares the next
// ad, a fifth showing with nothing loaded, the consent window's answer in the next request, and
// the chooser's pick, create, delete and close.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/scene/service_overlay.h"
#include "game/services/messages.h"
#include "platform/ads/local_interstitial.h"
#include "platform/games_service/local_games_service.h"
#include "platform/games_service/saved_games.h"
#include "tests/game/round/rounds_scenario.h"
#include "tests/platform/service_testing.h"
#include "tests/support/game_harness.h"

namespace {

using game::ServiceOverlay;
using platform::LogLevel;
using platform::service_testing::ReportLines;
using platform::service_testing::TempDir;
using rounds::Outcome;
using test_support::LinesAt;
using Screen = ServiceOverlay::Screen;

// The counts below compare whole log lines, so this prefix has to match to its last space.
const std::string kTag = "============== TARVONIX ==============::: ";
// The report of a load with no extras. A request for non-personalised ads is this same line with "
// npa=1" after it, as the consent test builds it.
const std::string kLoad = "interstitial LoadAd adUnit=tarvonix-local-interstitial";

class Scenario : public ::testing::Test {
protected:
    // Everything the game finds on the platform is put there before the harness is built. The
    // observers are attached early for the same reason: the ad made during launch has to be in the
    // reports, and the tests count it as the first.
    void Launch() {
        platform.services.interstitialAds = &ads;
        platform.services.gamesService = &games;
        platform.services.setServiceScreens = [this](platform::GamesServiceScreens* g, platform::AdScreens* a) {
            games.SetScreens(g);
            ads.SetScreens(a);
        };
        ads.SetObserver(&reports);
        games.SetObserver(&reports);
        game = std::make_unique<test_support::GameHarness>(platform);
        events = std::make_unique<test_support::EventRecorder>();
        recorder = std::make_unique<rounds::Recorder>(platform);
        // The player works on the game and the event recorder it is given here, so both must exist
        // before it and outlive it.
        player = std::make_unique<rounds::Player>(*game, *events);
        game->Seconds(1.0f);  // the first showing of the main panel
        // A plain pointer into the scene, good only while the harness lives.
        overlay = game->refs().serviceOverlay;
    }
    ~Scenario() override {
        // Taken down in the reverse order of Launch, so the player goes before the game and events
        // it refers to.
        player.reset();
        recorder.reset();
        events.reset();
        game.reset();
        platform.Relaunch();  // the game's ad goes with the scene, before the service that made it
    }
    // False both for an object that is missing and for one switched off, itself or through a
    // parent. A test that needs to tell the two apart has to look the object up itself.
    bool Up(const char* name) const {
        const engine::GameObject* o = game->scene().FindByName(name);
        return o && o->activeInHierarchy();
    }
    // Counts the reports that begin with the prefix. Searching backwards from position 0 can match
    // only at the start of the line, so a prefix in the middle of a report does not count.
    int Reported(const std::string& prefix) const {
        return static_cast<int>(std::count_if(reports.lines.begin(), reports.lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    // Returns the full lines in order, not a count, so a comparison checks the number of loads and
    // the extras of each at once.
    std::vector<std::string> LoadsReported() const {
        std::vector<std::string> loads;
        for (const std::string& l : reports.lines)
            if (l.rfind("interstitial LoadAd", 0) == 0) loads.push_back(l);
        return loads;
    }
    // An endless round of a miss, from the tap on Play until the panel has been read.
    void Round() {
        // A failed ASSERT in this helper leaves only Round, not the test that called it. The
        // caller then goes on to its own expectations, under the round number it traces.
        ASSERT_TRUE(game->Click("PlayButton"));
        ASSERT_NE(player->WaitForStandingTarget(), nullptr);
        ASSERT_EQ(player->Miss(), Outcome::Miss);
        game->Seconds(1.05f);
        ASSERT_TRUE(Up("MainPanel"));
        game->Seconds(2.0f);
    }

    test_support::TestPlatform platform;
    TempDir dir;
    // Read through the lambda below each time the ad service asks, so a test may change it after
    // the service has been constructed.
    bool online = true;
    // Declared after the platform because it takes the platform's main loop and clock, and members
    // are initialised in the order of declaration. The games service below depends on the
    // temporary directory in the same way.
    platform::LocalInterstitialAds ads{
        {.online = [this] { return online; },
         .houseAds = {{"Time challenge", "Can you beat it?", "art/field/bonus_clock.svg", game::Messages::TIME,
                       game::Messages::CAN_YOU_BEAT}},
         .useWorkerThread = false},
        platform.mainLoop,
        platform.clock};
    platform::LocalGamesService games{{.dataDir = dir.path(), .userName = "ana"}, platform.mainLoop, platform.clock};
    ReportLines reports;
    std::unique_ptr<test_support::GameHarness> game;
    std::unique_ptr<test_support::EventRecorder> events;
    std::unique_ptr<rounds::Recorder> recorder;
    std::unique_ptr<rounds::Player> player;
    // Null until Launch has run.
    ServiceOverlay* overlay = nullptr;
};

struct CadenceCase {
    const char* name;
    bool online;  // whether the connectivity check has succeeded: the load then succeeds
};

class Cadence : public Scenario, public ::testing::WithParamInterface<CadenceCase> {};

// Launch gives the first showing of the panel and each round one more, so rounds 1 to 4 bring
// showings 2 to 5 and the ad is due at the end of round 4. The load belongs to the tap on Play in
// round 1.
TEST_P(Cadence, LoadsOnTheFirstPlayAfterTheFirstPanelAndShowsAtTheFifthShowing) {
    const CadenceCase& c = GetParam();
    online = c.online;
    platform::ScopedLogCapture log;
    Launch();
    EXPECT_EQ(Reported("interstitial CreateInterstitial"), 1) << "prepared at launch";
    EXPECT_TRUE(LoadsReported().empty()) << "and not loaded";

    for (int round = 1; round <= 4; ++round) {
        SCOPED_TRACE(round);
        // Checked before each round, the fourth included: the fifth showing happens inside that
        // round, so up to here no ad may have been shown.
        EXPECT_EQ(Reported("interstitial Show"), 0);
        Round();
        EXPECT_EQ(LoadsReported(), std::vector<std::string>{kLoad}) << "the first play loads, and only it";
    }
    // A snapshot of the log at the fifth showing. Lines written later are not in it, which is why
    // the closing of the ad is looked up in a second one.
    const std::vector<std::string> info = LinesAt(log, LogLevel::Info);
    auto logged = [&](const std::string& line) { return std::count(info.begin(), info.end(), line); };
    // Logged whether or not an ad is ready, so it is expected in both cases. What follows it tells
    // them apart.
    EXPECT_EQ(logged("------ INTER AD -------"), 1) << "at the fifth showing";

    if (c.online) {
        EXPECT_EQ(logged(kTag + "INTER Loaded"), 1);
        EXPECT_EQ(logged("ADMOB INTERSTITIAL!"), 1);
        ASSERT_EQ(overlay->showing(), Screen::HouseAd);
        EXPECT_FALSE(game->Click("PlayButton")) << "the ad covers the panel";
        // Showing the ad does not prepare the next one. The count moves to 2 only after the close
        // below.
        EXPECT_EQ(Reported("interstitial CreateInterstitial"), 1);
        EXPECT_TRUE(game->Click("AdCloseButton"));
        // The close is acted on in the frames that follow the tap, so they have to run before the
        // log and the reports are read.
        game->Frames(2);
        const std::vector<std::string> after = LinesAt(log, LogLevel::Info);
        EXPECT_EQ(std::count(after.begin(), after.end(), kTag + "INTER Closed"), 1);
        EXPECT_EQ(recorder->Count("analytics", "no_inter"), 0);
    } else {
        EXPECT_EQ(logged(kTag + "INTER Failed to Load"), 1);
        EXPECT_EQ(logged(kTag + "Message --- Network Error"), 1);
        EXPECT_EQ(logged("NO INTERSTITIAL LOADED!"), 1);
        EXPECT_EQ(recorder->Count("analytics", "no_inter"), 1);
        EXPECT_EQ(overlay->showing(), Screen::None) << "nothing is shown";
    }
    // Either way a fresh ad is prepared and waits, unloaded, for the first play after the next
    // showing (the counter started over at the fifth).
    EXPECT_EQ(Reported("interstitial CreateInterstitial"), 2);
    Round();
    // The tap on Play in that round came before the new count's first showing, so it loaded
    // nothing. The next tap comes after that showing and makes the second load.
    EXPECT_EQ(LoadsReported().size(), 1u);
    ASSERT_TRUE(game->Click("PlayButton"));
    EXPECT_EQ(LoadsReported(), (std::vector<std::string>{kLoad, kLoad}));
}

INSTANTIATE_TEST_SUITE_P(Cases, Cadence,
                         ::testing::Values(CadenceCase{"Loaded", true}, CadenceCase{"NothingLoaded", false}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ConsentCase {
    const char* name;
    // The preference as found at launch. With 0 the window comes up by itself, so no taps are
    // listed; 1 is an earlier agreement and 2 an earlier refusal, and those cases reach the window
    // through the settings.
    int stored;
    std::vector<const char*> open;  // the taps that bring the consent window up
    const char* answer;
    bool npa;
    int prepared;  // ads made by then, the launch's included
};

class Consent : public Scenario, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(Consent, TheWindowsAnswerDecidesTheNextRequestsExtras) {
    const ConsentCase& c = GetParam();
    // Stored before Launch, so the game starts with this answer and decides from it whether to
    // ask.
    platform.prefs.SetInt("consent", c.stored);
    Launch();
    for (const char* tap : c.open) {
        ASSERT_TRUE(game->Click(tap)) << tap;
        game->Seconds(0.5f);
    }
    ASSERT_TRUE(Up("ConsentWindow"));
    ASSERT_TRUE(game->Click(c.answer));
    game->Seconds(0.5f);
    // True only for the cases that came through the settings, which are still open after the
    // answer and have to be closed before Play can be tapped.
    if (Up("SettingsCloseButton")) {
        ASSERT_TRUE(game->Click("SettingsCloseButton"));
        game->Seconds(0.5f);
    }
    // An answer replaces the ad made at launch, giving 2. Closing the window without one leaves
    // the first ad in place, giving 1, and its request carries no extras.
    EXPECT_EQ(Reported("interstitial CreateInterstitial"), c.prepared);
    ASSERT_TRUE(game->Click("PlayButton"));
    EXPECT_EQ(LoadsReported(), std::vector<std::string>{c.npa ? kLoad + " npa=1" : kLoad});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Consent,
    ::testing::Values(ConsentCase{"FirstAnswerAgree", 0, {}, "AgreeButton", false, 2},
                      ConsentCase{"FirstAnswerDisagree", 0, {}, "DisagreeButton", true, 2},
                      ConsentCase{"LeftUnanswered", 0, {}, "ConsentCloseButton", false, 1},
                      ConsentCase{"ChangedToAgreeInTheSettings", 2, {"ConfigButton", "ConsentButton"}, "AgreeButton", false, 2},
                      ConsentCase{"ChangedToDisagreeInTheSettings", 1, {"ConfigButton", "ConsentButton"}, "DisagreeButton",
                                  true, 2}),
    [](const auto& p) { return std::string(p.param.name); });

class Chooser : public Scenario {
protected:
    // Signed in as the sign-in leaves it, with saved games already in the cloud folder.
    void SignInWithSaves(const std::vector<std::string>& names) {
        // The order matters: the service is configured for saved games, then activated, then
        // signed in. The sign-in is complete only after a frame, so it is checked after one.
        games.Configure({.enableSavedGames = true});
        games.Activate();
        games.Authenticate(nullptr);
        game->Frames(1);
        ASSERT_TRUE(games.IsAuthenticated());
        platform::SavedGamesClient& client = *games.SavedGame();
        // The clock moves on by a minute after each save, so every save has its own time and the
        // last name in the list is the newest. Tests rely on this for the order of the entries.
        for (const std::string& name : names) {
            // Both callbacks write to this through a reference, and it is checked after the two
            // frames that let them run. A failed ASSERT inside a callback ends only the callback;
            // the flag then stays false and stops the helper.
            bool written = false;
            client.OpenWithAutomaticConflictResolution(
                name, platform::DataSource::ReadCacheOrNetwork, platform::ConflictResolutionStrategy::UseLongestPlaytime,
                [&](platform::SavedGameRequestStatus status, const platform::SavedGameMetadata& meta) {
                    ASSERT_EQ(status, platform::SavedGameRequestStatus::Success);
                    const std::vector<std::uint8_t> bytes{1, 2, 3};
                    client.CommitUpdate(meta, {.description = name}, bytes,
                                        [&](platform::SavedGameRequestStatus, const platform::SavedGameMetadata&) {
                                            written = true;
                                        });
                });
            game->Frames(2);
            ASSERT_TRUE(written) << name;
            platform.clock.Set(platform.clock.NowTicks() + 60 * platform::kTicksPerSecond);  // newest first
        }
        game::GameManager& gm = *game->refs().gameManager;
        // The sign-in above went straight to the service, not through the game, so the game is
        // told of it by hand before its save system starts.
        gm.GPActivated = true;
        gm.InitSaveSystem();
    }
    // Leaves the settings open underneath, so a test can check that the chooser keeps taps from
    // them and gives them back at the end.
    void OpenChooser() {
        ASSERT_TRUE(game->Click("ConfigButton"));
        game->Seconds(0.5f);
        ASSERT_TRUE(game->Click("CloudSavesButton"));
        game->Frames(2);
    }
    // The names in slot order, taken from the slots that are up. With the chooser closed no slot
    // is up and the list is empty.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (int n = 1; n <= ServiceOverlay::MAX_SAVED_GAMES; ++n) {
            const std::string entry = "SavedGame" + std::to_string(n);
            if (Up(entry.c_str()))
                names.push_back(game->scene().FindByName("SavedGameName" + std::to_string(n))->GetComponent<engine::Text>()->text());
        }
        return names;
    }
    // Counts the calls that open the chooser. The "title=" keeps out the reports of its result,
    // which go on with "ok status=" instead.
    int Shown() const { return Reported("saved_games ShowSelectSavedGameUI title="); }
};

TEST_F(Chooser, ShowsTheUsersThreeNewestAndComesBackUntilAPick) {
    Launch();
    // Four saves for three slots: "Oldest" is the one that must be left out.
    SignInWithSaves({"Oldest", "Older", "Tarvonix_Saved_Game", "Newest"});
    OpenChooser();
    ASSERT_EQ(overlay->showing(), Screen::SavedGames);
    EXPECT_EQ(game->scene().FindByName("SavedGamesTitle")->GetComponent<engine::Text>()->text(), "ana's saves");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"Newest", "Tarvonix_Saved_Game", "Older"}));
    EXPECT_TRUE(Up("SavedGamesCreateButton"));
    EXPECT_TRUE(Up("SavedGameDelete1"));
    EXPECT_FALSE(game->Click("SettingsCloseButton")) << "the chooser is over the settings";

    // Left without a pick: shown again, and again.
    for (int i = 0; i < 2; ++i) {
        const int before = Shown();
        EXPECT_TRUE(game->Click("SavedGamesCloseButton"));
        game->Frames(2);
        EXPECT_EQ(Shown(), before + 1);
        EXPECT_EQ(overlay->showing(), Screen::SavedGames);
    }

    // A pick ends it for good.
    EXPECT_TRUE(game->Click("SavedGame2"));
    game->Seconds(1.0f);
    EXPECT_EQ(overlay->showing(), Screen::None);
    EXPECT_EQ(Reported("saved_games ShowSelectSavedGameUI ok status=SavedGameSelected name=Tarvonix_Saved_Game"), 1);
    // The count is taken after the pick and compared a second later, to show that the chooser does
    // not come back by itself.
    const int shown = Shown();
    game->Seconds(1.0f);
    EXPECT_EQ(Shown(), shown);
    EXPECT_TRUE(game->Click("SettingsCloseButton")) << "the settings take taps again";
}

TEST_F(Chooser, DeleteRemovesTheEntryEverywhereAndCreateEndsTheChooser) {
    Launch();
    SignInWithSaves({"Tarvonix_Saved_Game", "Other"});
    OpenChooser();
    ASSERT_EQ(Entries(), (std::vector<std::string>{"Other", "Tarvonix_Saved_Game"}));

    // The first slot holds "Other", written last and so the newest. The remaining save then moves
    // up into the list alone.
    EXPECT_TRUE(game->Click("SavedGameDelete1"));
    game->Frames(1);
    EXPECT_EQ(overlay->showing(), Screen::SavedGames) << "shown again at once, without the entry";
    EXPECT_EQ(Entries(), std::vector<std::string>{"Tarvonix_Saved_Game"});
    EXPECT_EQ(Reported("saved_games Delete ok name=Other"), 1);
    // The folder is checked as well as the list: each file left must belong to the remaining save,
    // and the count rules out an empty folder, which the loop alone would pass.
    int files = 0;
    for (const auto& file : std::filesystem::directory_iterator(dir.File("cloud"))) {
        EXPECT_NE(file.path().filename().string().rfind("Tarvonix_Saved_Game@", 0), std::string::npos) << file.path();
        ++files;
    }
    EXPECT_EQ(files, 1) << "the deleted one's file is gone";

    EXPECT_TRUE(game->Click("SavedGamesCreateButton"));
    game->Seconds(1.0f);
    EXPECT_EQ(overlay->showing(), Screen::None);
    EXPECT_EQ(Reported("saved_games ShowSelectSavedGameUI ok status=SavedGameSelected"), 1) << "a new one: no name";
    EXPECT_EQ(Entries(), std::vector<std::string>{});
}

}  // namespace
