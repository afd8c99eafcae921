// The committed pictures: every SVG under assets/art reads, states its size and renders with
// something on it, at its own size and as a 64 px thumbnail; every picture the game scene draws
// in the world and the heads-up display names one of them.
#include <gtest/gtest.h>

#include <cmath>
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
#include "game/scene/scene_values.h"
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

// Every look of a target carries the same bull's-eye, centred and as large as the scene's centre
// zone: red dot, cream ring, red ring, cream ring, an ink outline at the zone's edge.
TEST(ArtSources, EveryTargetShowsTheBullsEyeWhereTheCentreZoneIs) {
    namespace sv = game::scene_values;
    constexpr int kSide = 256;
    const float zone = sv::CENTER_ZONE_BOX.x / sv::TARGET_SIZE.x * kSide * 0.5f;  // radius in pixels
    struct Ring {
        float at;  // fraction of the zone's radius
        int r, g, b;
    };
    const Ring rings[] = {{0.0f, 0xe8, 0x45, 0x3c}, {0.6f, 0xe8, 0x45, 0x3c}, {0.36f, 0xff, 0xf4, 0xdc},
                          {0.84f, 0xff, 0xf4, 0xdc}, {1.0f, 0x3b, 0x2a, 0x3f}};
    std::vector<fs::path> looks{kArt / "targets" / "target_default.svg"};
    for (int id = 1; id <= 16; ++id) {
        char name[32];
        std::snprintf(name, sizeof name, "monster_%02d.svg", id);
        looks.push_back(kArt / "targets" / name);
    }
    for (const fs::path& look : looks) {
        SCOPED_TRACE(look.filename().string());
        std::string error;
        const engine::RasterImage img = engine::RasterizeSvg(Read(look), kSide, kSide, &error);
        ASSERT_TRUE(img) << error;
        for (const Ring& ring : rings)
            for (int dir = 0; dir < 8; ++dir) {
                const float angle = 0.785398f * static_cast<float>(dir);
                const int x = static_cast<int>(std::lround(kSide / 2.0f + std::cos(angle) * ring.at * zone));
                const int y = static_cast<int>(std::lround(kSide / 2.0f + std::sin(angle) * ring.at * zone));
                const std::uint8_t* p = img.At(x, y);
                EXPECT_EQ(p[3], 255) << ring.at << " at " << x << "," << y;
                EXPECT_NEAR(p[0], ring.r, 10) << ring.at << " at " << x << "," << y;
                EXPECT_NEAR(p[1], ring.g, 10) << ring.at << " at " << x << "," << y;
                EXPECT_NEAR(p[2], ring.b, 10) << ring.at << " at " << x << "," << y;
            }
    }
}

TEST(ArtSources, TheSceneNamesRealPictures) {
    test_support::TestPlatform platform;
    test_support::GameHarness game(platform);
    game.Frames(2);  // pools have made their clones
    std::set<std::string> paths;
    auto add = [&](const engine::Sprite* s) {
        if (s && s->texture) paths.insert(s->texture->path);
        if (s && !s->texture) ADD_FAILURE() << "the sprite " << s->name << " has no picture";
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
            for (const engine::Texture* t : bg->textures) paths.insert(t->path);
        }
        // The heads-up display's stone icons, the buttons and the tutorial's hand.
        if (auto* image = object->GetComponent<engine::Image>()) add(image->sprite);
    }
    EXPECT_GE(paths.size(), 20u);
    for (const std::string& p : paths) EXPECT_TRUE(p.rfind("art/", 0) == 0 && fs::is_regular_file(kAssets / p)) << "assets/" << p;
}

}  // namespace
