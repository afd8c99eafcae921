// The app's online services as it installs them: saved games in the cloud folder it is given,
// shared by two installs; sign-in off with --offline; nothing of them for the tools.
#include "app/app_platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ads/ad_screens.h"
#include "platform/ads/rewarded_video.h"
#include "platform/games_service/games_service.h"
#include "platform/games_service/games_service_screens.h"
#include "platform/games_service/saved_games.h"
#include "tests/support/test_platform.h"

namespace app {
namespace {

using platform::SavedGameRequestStatus;

// Builds the options of a run with the online services on, which three of the four tests open an
// AppPlatform with; the last fills in its own and leaves the services at their default. Sign-in
// and saved-game requests answer through callbacks, so a test asks, drains the main loop and only
// then looks at what the callback stored. SignIn packs that order: configure, activate,
// authenticate, drain. Each test works in a temporary directory of its own, so no files carry over
// from one to the next.
AppOptions GameOptions(const std::string& dataDir, ServiceOptions services) {
    AppOptions o;
    o.dataDir = dataDir;
    o.deterministic = true;
    o.logToStderr = false;
    o.onlineServices = true;
    o.services = std::move(services);
    return o;
}

// Signs in and returns whether it worked.
bool SignIn(AppPlatform& app) {
    // Null when the online services are off, as the last test shows, so SignIn is only for an app
    // opened with GameOptions.
    platform::GamesService& games = *app.services().gamesService;
    games.Configure({.enableSavedGames = true});
    games.Activate();
    bool ok = false;
    games.Authenticate([&](bool answer) { ok = answer; });
    // The callback writes to a local, so it has to run before the return. An answer that does not
    // come leaves false, the same as a refusal.
    app.mainLoop().Drain();
    return ok;
}

// The second install starts with a fresh data directory, so the four bytes can only reach it
// through the shared cloud folder.
TEST(AppPlatformServices, TwoInstallsOnOneCloudFolderSeeEachOthersSavedGame) {
    test_support::TempDir dir;
    const std::string cloud = dir.path() + "/synced";
    const std::vector<std::uint8_t> bytes = {1, 2, 3, 4};
    {
        // Lives only in this block: the first install is gone before the second opens, and nothing
        // it held in memory can help the read.
        AppPlatform first;
        std::string error;
        ASSERT_TRUE(first.Open(GameOptions(dir.path() + "/one", {.cloudDir = cloud}), &error)) << error;
        EXPECT_EQ(first.cloudDir(), cloud);
        ASSERT_TRUE(SignIn(first));
        EXPECT_EQ(first.services().gamesService->LocalUserName(), "Player");
        platform::SavedGamesClient& saves = *first.services().gamesService->SavedGame();
        // Starts as an error, so a commit that is never answered fails the check below.
        SavedGameRequestStatus written = SavedGameRequestStatus::InternalError;
        saves.OpenWithAutomaticConflictResolution(
            "Tarvonix_Saved_Game", platform::DataSource::ReadCacheOrNetwork,
            platform::ConflictResolutionStrategy::UseLongestPlaytime,
            [&](SavedGameRequestStatus status, const platform::SavedGameMetadata& game) {
                // Inside a lambda this leaves the lambda only; the test itself stops at the check
                // of `written`, which still holds its error.
                ASSERT_EQ(status, SavedGameRequestStatus::Success);
                // The commit needs the metadata the open hands over, so it is asked for from
                // within the open's callback.
                saves.CommitUpdate(game, {}, bytes,
                                   [&](SavedGameRequestStatus s, const platform::SavedGameMetadata&) { written = s; });
            });
        // The first drain runs the open's callback, which asks for the commit; the second gives
        // the commit's answer a turn in case it was queued meanwhile.
        first.mainLoop().Drain();
        first.mainLoop().Drain();
        ASSERT_EQ(written, SavedGameRequestStatus::Success);
    }
    AppPlatform second;
    std::string error;
    ASSERT_TRUE(second.Open(GameOptions(dir.path() + "/two", {.cloudDir = cloud}), &error)) << error;
    ASSERT_TRUE(SignIn(second));
    platform::SavedGamesClient& saves = *second.services().gamesService->SavedGame();
    // Empty until the data arrives, so a failed or unanswered read cannot equal the four bytes.
    std::vector<std::uint8_t> read;
    saves.OpenWithAutomaticConflictResolution(
        "Tarvonix_Saved_Game", platform::DataSource::ReadCacheOrNetwork,
        platform::ConflictResolutionStrategy::UseLongestPlaytime,
        [&](SavedGameRequestStatus status, const platform::SavedGameMetadata& game) {
            ASSERT_EQ(status, SavedGameRequestStatus::Success);
            saves.ReadBinaryData(game, [&](SavedGameRequestStatus, const std::vector<std::uint8_t>& data) { read = data; });
        });
    second.mainLoop().Drain();
    second.mainLoop().Drain();
    EXPECT_EQ(read, bytes);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/two/cloud")) << "not the default folder";
}

// With no cloudDir given, data directory "d" yields "d/cloud". Being offline refuses the sign-in
// but leaves the service objects in place, so they are not null.
TEST(AppPlatformServices, TheDefaultCloudFolderIsInTheDataDirectoryAndOfflineRefusesSignIn) {
    test_support::TempDir dir;
    AppPlatform app;
    std::string error;
    ASSERT_TRUE(app.Open(GameOptions(dir.path() + "/d", {.offline = true}), &error)) << error;
    EXPECT_EQ(app.cloudDir(), dir.path() + "/d/cloud");
    EXPECT_FALSE(SignIn(app));
    EXPECT_FALSE(app.services().gamesService->IsAuthenticated());
    EXPECT_NE(app.services().http, nullptr);
    EXPECT_NE(app.services().interstitialAds, nullptr);
    EXPECT_NE(app.services().rewardedVideo, nullptr);
}

// Counts what the services ask to put on screen.
struct CountingScreens final : platform::GamesServiceScreens, platform::AdScreens {
    // Both kinds of list share one counter, so one achievements and one leaderboard request add
    // two.
    void ShowAchievements(const platform::AchievementsScreen&, std::function<void()>) override { ++lists; }
    void ShowLeaderboards(const platform::LeaderboardsScreen&, std::function<void()>) override { ++lists; }
    void ShowSavedGames(const platform::SavedGamesScreen&, std::function<void(platform::SavedGamesChoice)>) override {
        ++choosers;
    }
    // The clip does not end by itself: its callback is kept for the test to call when it wants the
    // end.
    void PlayRewardClip(const platform::RewardClip&, std::function<void(platform::ClipEnd)> end) override {
        ++clips;
        ended = std::move(end);
    }
    // Empty until a clip has been asked for; calling it before that throws.
    std::function<void(platform::ClipEnd)> ended;
    void ShowHouseAd(const platform::HouseAd&, std::function<void(platform::HouseAdEnd)>) override { ++ads; }
    int lists = 0, choosers = 0, clips = 0, ads = 0;
};

TEST(AppPlatformServices, TheGamesScreensGoUnderEveryServiceThatDrawsAndComeOffAgain) {
    test_support::TempDir dir;
    AppPlatform app;
    std::string error;
    ASSERT_TRUE(app.Open(GameOptions(dir.path() + "/d", {}), &error)) << error;
    ASSERT_TRUE(SignIn(app));
    ASSERT_TRUE(app.services().setServiceScreens);
    platform::GamesService& games = *app.services().gamesService;
    platform::RewardedVideo& video = *app.services().rewardedVideo;
    video.Initialize("game");
    // One round of requests for two lists, a chooser and a clip, drained so that anything put off
    // to the main loop reaches the screens: counts of 2, 1 and 1.
    auto ask = [&] {
        games.ShowAchievementsUI();
        games.ShowLeaderboardUI();
        games.SavedGame()->ShowSelectSavedGameUI("Player's saves", 3, true, true, nullptr);
        video.Show({}, nullptr);
        app.mainLoop().Drain();
    };
    // Declared after the app and so destroyed before it, which is why the app must be given null
    // screens before the test ends.
    CountingScreens screens;
    // One object passed twice, since it implements both the games screens and the ad screens.
    app.services().setServiceScreens(&screens, &screens);
    ask();
    EXPECT_EQ(screens.lists, 2);
    EXPECT_EQ(screens.choosers, 1);
    EXPECT_EQ(screens.clips, 1);
    screens.ended(platform::ClipEnd::Watched);
    app.mainLoop().Drain();
    // Without a video ready again, the second round could leave the clip count at 1 for the wrong
    // reason.
    ASSERT_TRUE(video.IsReady());
    app.services().setServiceScreens(nullptr, nullptr);  // the scene is going
    // The same requests with no screens set: they must not crash, and the counts must not move.
    ask();
    EXPECT_EQ(screens.lists, 2);
    EXPECT_EQ(screens.choosers, 1);
    EXPECT_EQ(screens.clips, 1);
}

TEST(AppPlatformServices, TheToolsOpenNoOnlineService) {
    test_support::TempDir dir;
    AppPlatform app;
    AppOptions o;
    o.dataDir = dir.path() + "/d";
    o.logToStderr = false;
    std::string error;
    ASSERT_TRUE(app.Open(o, &error)) << error;
    EXPECT_EQ(app.services().gamesService, nullptr);
    EXPECT_EQ(app.services().http, nullptr);
    // Empty here, so a caller has to test it before calling it.
    EXPECT_FALSE(app.services().setServiceScreens);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/d/games_service.json"));
}

}  // namespace
}  // namespace app
