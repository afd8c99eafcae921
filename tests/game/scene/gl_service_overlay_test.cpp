// The services' own screens drawn by the real GL device offscreen, with the art and the real face:
// each one comes out over the menus (its dimmer darkens the screen's edges, its card changes the
// middle), within the device's contract, with every text laid out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_cache.h"
#include "engine/assets/standard_loaders.h"
#include "engine/render/renderer.h"
#include "game/round/level_controller.h"
#include "game/scene/game_scene.h"
#include "game/scene/service_overlay.h"
#include "game/services/messages.h"
#include "platform/ads/local_interstitial.h"
#include "platform/ads/rewarded_video.h"
#include "platform/games_service/local_games_service.h"
#include "platform/games_service/saved_games.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/platform/service_testing.h"
#include "tests/support/offscreen_gl.h"
#include "tests/support/test_platform.h"

namespace {

using game::ServiceOverlay;
using Screen = ServiceOverlay::Screen;

// A quarter of 1080 x 1920 in each direction. The helpers below use its width as the row length of
// a capture, so they work only on captures of exactly this size.
constexpr glm::ivec2 kSize{270, 480};

// The mean brightness of a block of the capture (row 0 at the top), 0 … 255.
double Brightness(const std::vector<std::uint8_t>& rgb, int x0, int y0, int x1, int y1) {
    // The block takes in x0 and y0 but not x1 and y1, so 0, 0, 20, 20 covers 400 pixels. It must
    // hold at least one pixel, because the sum is divided by their number.
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Rows lie one after another with three bytes to a pixel: x = 5, y = 2 starts at (2 *
            // 270 + 5) * 3 = 1635.
            const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 3;
            sum += (rgb[i] + rgb[i + 1] + rgb[i + 2]) / 3.0;
            ++n;
        }
    return sum / n;
}

// How many of the block's pixels differ from the other capture's.
int Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 3;
            // The differences of the three channels are added before the comparison, so small
            // shifts do not count: 8 levels in each channel make 24 and are ignored, 9 in each
            // make 27 and count as one pixel.
            n += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                         std::abs(int(a[i + 2]) - int(b[i + 2])) > 24;
        }
    return n;
}

TEST(GlServiceOverlay, EachScreenDrawsOverTheMenusWithItsTexts) {
    test_support::OffscreenGl gl(kSize);
    TVX_REQUIRE_GL(gl);
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    test_support::TestPlatform platform;
    platform::service_testing::TempDir dir;
    platform.prefs.SetInt("first_start", 0);
    platform.prefs.SetInt("consent", 1);
    platform.session.screen().SetResolution(kSize.x, kSize.y);
    platform::LocalGamesService games({.dataDir = dir.path(),
                                       .userName = "ana",
                                       .achievements = {{"a1", "Bull's-eye"}, {"a2", "2 bull's-eyes in a row"}},
                                       .leaderboards = {{"l1", "Endless", game::Messages::ENDLESS}}},
                                      platform.mainLoop, platform.clock);
    platform::LocalRewardedVideo video(platform.mainLoop);
    // With no delay and no worker thread the load depends only on the frames the test runs, and
    // two of them are enough below.
    platform::LocalInterstitialAds ads({.loadDelaySeconds = 0.0,
                                        .online = [] { return true; },
                                        .houseAds = {{"Time challenge", "Can you beat it?", "art/field/bonus_clock.svg",
                                                      game::Messages::TIME, game::Messages::CAN_YOU_BEAT}},
                                        .useWorkerThread = false},
                                       platform.mainLoop, platform.clock);
    platform.services.gamesService = &games;
    platform.services.rewardedVideo = &video;
    platform.services.interstitialAds = &ads;
    // Has to be set before the scene is built, as it is the way the scene's screens reach the
    // services. The clip and the house ad share one set of ad screens.
    platform.services.setServiceScreens = [&](platform::GamesServiceScreens* g, platform::AdScreens* a) {
        games.SetScreens(g);
        video.SetScreens(a);
        ads.SetScreens(a);
    };
    engine::AssetCache assets(platform.resources);
    engine::RegisterHeadlessLoaders(assets);
    // The pictures are rasterized at the capture's scale, 480 / 1920 = 0.25.
    assets.RegisterLoader<engine::Texture>(engine::RasterizingTextureLoader(kSize.y / 1920.0));
    // Held by pointer so that the scene can be ended at a chosen point, before the services it
    // uses.
    auto built = std::make_unique<game::GameScene>(
        platform.scene(), game::GameSceneOptions{.renderDevice = gl.device.get(), .assets = &assets, .fonts = fonts});
    ASSERT_TRUE(built->assetFailures().empty()) << built->assetFailures().front();
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) platform.scene().Tick(1.0f / 60);
    };
    // One second of frames, so that the picture every screen is compared with shows the menus
    // after their start.
    frames(60);
    engine::Renderer& renderer = *built->refs().renderer;
    ServiceOverlay& overlay = *built->refs().serviceOverlay;
    std::vector<std::uint8_t> menu, shot;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.ReadPixelsRGB(menu, w, h));
    ASSERT_EQ(glm::ivec2(w, h), kSize);

    // The order matters: the service is configured, then signed in, and gets a frame before
    // progress and a score are reported, so that the lists below have something to show.
    games.Configure({.enableSavedGames = true});
    games.Authenticate(nullptr);
    frames(1);
    games.ReportProgress("a1", 100.0, nullptr);
    games.ReportScore(57, "l1", nullptr);
    video.Initialize("game");
    std::unique_ptr<platform::InterstitialAd> ad = ads.CreateInterstitial("unit");
    ad->LoadAd({});
    frames(2);
    ASSERT_TRUE(ad->IsLoaded());

    struct Case {
        const char* name;
        Screen screen;
        std::function<void()> show;
    };
    // The actions hold references to the services and the ad, and run only in the loop below,
    // while all of these still exist.
    const std::vector<Case> cases = {
        {"achievements", Screen::Achievements, [&] { games.ShowAchievementsUI(); }},
        {"leaderboards", Screen::Leaderboards, [&] { games.ShowLeaderboardUI(); }},
        {"saved_games", Screen::SavedGames,
         [&] { games.SavedGame()->ShowSelectSavedGameUI("ana's saves", 3, true, true, nullptr); }},
        {"reward_clip", Screen::RewardClip, [&] { video.Show({}, nullptr); }},
        {"house_ad", Screen::HouseAd, [&] { ad->Show(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        // 150 frames are 2.5 s, which is past the 2 s after which skip is offered and still before
        // the clip ends, so the button is in the picture too.
        frames(c.screen == Screen::RewardClip ? 150 : 2);  // the clip past its skip
        ASSERT_EQ(overlay.showing(), c.screen);
        ASSERT_TRUE(renderer.ReadPixelsRGB(shot, w, h));
        // The dimmer over the menus' top corners; a card over the middle.
        EXPECT_LT(Brightness(shot, 0, 0, 20, 20) + 20.0, Brightness(menu, 0, 0, 20, 20));
        // The block is 150 x 160 = 24000 pixels, and more than 4800 of them, a fifth, must differ
        // from the menus.
        EXPECT_GT(Changed(shot, menu, 60, 160, 210, 320), 60 * 80);
        EXPECT_EQ(renderer.stats().textsWithoutFont, 0);
        // Without this the next screen would wait in the queue behind this one, and the check of
        // what is showing would fail.
        overlay.Close();
        frames(2);
    }
    // The counters are read once, after the loop, so they cover the menus and all five screens.
    EXPECT_EQ(gl.device->counters().refusedCalls, 0u);
    EXPECT_EQ(gl.device->TakeErrorCount(), 0);
    // The ad goes first, then the scene, then what the platform keeps for a launch. The services
    // are locals of this test and end when it returns, so whatever still refers to them has to be
    // gone by then.
    ad.reset();
    built.reset();
    platform.Relaunch();
}

}  // namespace
