// The game scene drawn by the real GL device offscreen, the pictures rasterized from the art and
// the texts in the real face: the frames it draws keep to the device's contract (no refused call,
// no GL error), the capture shows a picture and not a blank, and the menus' blur really smooths
// the field behind the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/assets/asset_cache.h"
#include "engine/assets/standard_loaders.h"
#include "engine/render/renderer.h"
#include "game/effects/random_background.h"
#include "game/scene/game_scene.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/support/offscreen_gl.h"
#include "tests/support/test_platform.h"

namespace {

constexpr glm::ivec2 kSize{270, 480};

// How many neighbouring pixels differ sharply (by more than a few levels, so that the gentle
// steps of a blurred sky do not count) in a band of rows (from the bottom, as fractions of the
// height), across its middle: a blurred picture has fewer.
long Edges(const std::vector<std::uint8_t>& rgb, float from, float to) {
    long sum = 0;
    // The capture is upright: row 0 is the top.
    const int top = static_cast<int>((1.0f - to) * kSize.y);
    // Each pixel is compared with the one below it: the last row has none.
    const int bottom = std::min(static_cast<int>((1.0f - from) * kSize.y), kSize.y - 1);
    for (int y = top; y < bottom; ++y)
        for (int x = kSize.x * 3 / 10; x < kSize.x * 7 / 10; ++x)  // ends well before the row's last pixel
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * kSize.x + x) * 3 + c;
                for (std::size_t j : {i + 3, i + static_cast<std::size_t>(kSize.x) * 3})
                    sum += std::abs(int(rgb[i]) - int(rgb[j])) > 6 ? 1 : 0;
            }
    return sum;
}

TEST(GlScene, TheFieldAndTheMenuDrawThroughGlAndTheBlurSmoothsTheField) {
    test_support::OffscreenGl gl(kSize);
    TVX_REQUIRE_GL(gl);
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    test_support::TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(kSize.x, kSize.y);
    engine::AssetCache assets(platform.resources);
    engine::RegisterHeadlessLoaders(assets);
    assets.RegisterLoader<engine::Texture>(engine::RasterizingTextureLoader(kSize.y / 1920.0));
    game::GameScene built(platform.scene(),
                          {.renderDevice = gl.device.get(), .assets = &assets, .fonts = fonts});
    ASSERT_TRUE(built.assetFailures().empty()) << built.assetFailures().front();
    for (int i = 0; i < 5; ++i) platform.scene().Tick(1.0f / 60);
    auto& blur = *built.refs().camera->gameObject().GetComponent<game::SimpleBlur>();
    ASSERT_TRUE(blur.enabled()) << "the launch's main panel is up over the blurred field";

    engine::Renderer& renderer = *built.refs().renderer;
    std::vector<std::uint8_t> blurred, sharp;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.ReadPixelsRGB(blurred, w, h));
    ASSERT_EQ(glm::ivec2(w, h), kSize);
    // The same field, unblurred, in the next frame.
    blur.SetEnabled(false);
    platform.scene().Tick(1.0f / 60);
    ASSERT_TRUE(renderer.ReadPixelsRGB(sharp, w, h));

    int distinct = 0;
    std::vector<bool> seen(1 << 15);
    for (std::size_t i = 0; i + 2 < sharp.size(); i += 3) {
        const int key = (sharp[i] >> 3) << 10 | (sharp[i + 1] >> 3) << 5 | (sharp[i + 2] >> 3);
        if (!seen[static_cast<std::size_t>(key)]) distinct += (seen[static_cast<std::size_t>(key)] = true);
    }
    EXPECT_GT(distinct, 50) << "a picture, not a blank";
    // Below the panel, clear of the HUD: the backdrop's path and grass, smoother under the blur.
    const long soft = Edges(blurred, 0.0f, 0.18f), hard = Edges(sharp, 0.0f, 0.18f);
    EXPECT_GT(hard, 20) << "the unblurred field has edges to smooth";
    EXPECT_LT(soft * 2, hard) << soft << " vs " << hard;

    EXPECT_EQ(gl.device->counters().refusedCalls, 0u);
    EXPECT_EQ(gl.device->TakeErrorCount(), 0);
    EXPECT_GT(renderer.stats().lastUiBatches, 0);
    EXPECT_EQ(renderer.stats().textsWithoutFont, 0);
}

}  // namespace
