// The committed pictures: every SVG under assets/art reads, states its size and renders with
// something on it, at its own size and as a 64 px thumbnail; every picture the game scene draws
// in the world and the heads-up display names one of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/art/svg_rasterizer.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/widgets.h"
#include "game/effects/random_background.h"
#include "game/round/bonus.h"
#include "game/round/target.h"
#include "tests/support/game_harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TARVONIX_ASSETS_DIR);
const fs::path kArt = kAssets / "art";

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int Coverage(const engine::RasterImage& img) {
    int covered = 0;
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) covered += img.pixels[i] > 0;
    return covered;
}

TEST(ArtSources, EverySvgRendersWithSomethingOnIt) {
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kArt)) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        SCOPED_TRACE(entry.path().string());
        const std::string svg = Read(entry.path());
        ASSERT_LE(svg.size(), engine::MAX_SVG_BYTES);
        engine::SvgSize size;
        std::string error;
        ASSERT_TRUE(engine::SvgIntrinsicSize(svg, &size, &error)) << error;
        ASSERT_GE(size.width, 16.0);
        ASSERT_GE(size.height, 16.0);
        const engine::RasterImage full = engine::RasterizeSvg(svg, int(size.width), int(size.height), &error);
        ASSERT_TRUE(full) << error;
        // Something is drawn (the fork's wraps cover the least: under 2 %); a backdrop covers
        // all of its box.
        const int area = full.width * full.height;
        EXPECT_GT(Coverage(full), area / 100);
        if (entry.path().parent_path().filename() == "backdrops") {
            EXPECT_EQ(Coverage(full), area);
        }
        const double fit = 64.0 / std::max(size.width, size.height);
        const engine::RasterImage thumb =
            engine::RasterizeSvg(svg, std::max(1, int(size.width * fit)), std::max(1, int(size.height * fit)), &error);
        ASSERT_TRUE(thumb) << error;
        EXPECT_GT(Coverage(thumb), thumb.width * thumb.height / 100);
    }
    EXPECT_GT(count, 0);
}

TEST(ArtSources, TheSceneNamesRealPictures) {
    test_support::TestPlatform platform;
    test_support::GameHarness game(platform);
    game.Frames(2);  // pools have made their clones
    std::set<std::string> paths;
    auto add = [&](const engine::Sprite* s) {
        if (s) paths.insert(s->image);
    };
    for (const auto& object : game.scene().objects()) {
        if (auto* r = object->GetComponent<engine::SpriteRenderer>()) add(r->sprite);
        if (auto* t = object->GetComponent<game::Target>())
            for (const engine::Sprite* s : t->shades) add(s);
        if (auto* b = object->GetComponent<game::Bonus>()) {
            add(b->stoneDecor);
            add(b->clockDecor);
            add(b->stoneShade);
            add(b->clockShade);
        }
        if (auto* bg = object->GetComponent<game::RandomBackground>()) {
            EXPECT_GE(bg->textures.size(), 6u);
            EXPECT_GE(bg->tintColors.size(), 6u);
            for (const engine::Texture* t : bg->textures) paths.insert(t->image);
        }
        // The heads-up display's stone icons; the menus' own kit lives under ui/.
        if (auto* image = object->GetComponent<engine::Image>())
            if (image->sprite && image->sprite->image.rfind("art/ui/", 0) != 0) add(image->sprite);
    }
    EXPECT_GE(paths.size(), 20u);
    for (const std::string& p : paths) EXPECT_TRUE(p.rfind("art/", 0) == 0 && fs::is_regular_file(kAssets / p)) << "assets/" << p;
}

}  // namespace
