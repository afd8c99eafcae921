// The slingshot skins as their manifest promises them: ids 0 … n-1 in order, each with a frame, a
// fork, a pouch, an icon and a share card that render at their kinds' sizes, a rubber colour of
// its own (skin 0's the scene's); frames whose tips are solid where the bands tie and whose crook
// is open where the pouch rests; every picture under art/skins named; and the share PNGs the build
// makes, the renderings of those cards; the sheets of docs/art compose from them.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ui_mockup.h"
#include "engine/art/svg_rasterizer.h"
#include "engine/render/sprite.h"
#include "engine/render/material.h"
#include "engine/render/sprite_renderer.h"
#include "game/scene/scene_values.h"
#include "tests/support/game_harness.h"

namespace {

namespace fs = std::filesystem;
namespace sv = game::scene_values;

const fs::path kAssets = fs::path(TARVONIX_ASSETS_DIR);
const fs::path kBuilt = fs::path(TARVONIX_BUILT_RESOURCES_DIR);

// The slingshot is 1 world unit wide, 3 units from the camera: 560 px on a 1080 x 1920 screen.
constexpr double kPxPerUnit = 560.0;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

nlohmann::json Manifest() {
    const nlohmann::json doc = nlohmann::json::parse(Read(kAssets / "art" / "skins" / "skins.json"), nullptr, false);
    EXPECT_FALSE(doc.is_discarded()) << "skins.json is not JSON";
    return doc;
}

int Coverage(const engine::RasterImage& img) {
    int covered = 0;
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) covered += img.pixels[i] > 0;
    return covered;
}

bool ParseHex(const std::string& s, int rgb[3]) {
    if (s.size() != 7 || s[0] != '#') return false;
    for (int c = 0; c < 3; ++c) {
        const std::string part = s.substr(1 + 2 * c, 2);
        if (part.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
        rgb[c] = std::stoi(part, nullptr, 16);
    }
    return true;
}

struct Kind {
    const char* key;
    double width, height;
};

// The sizes the scene draws each at on a 1080 x 1920 screen: the frame 1.0 x 1.4 units, the
// fork's strip 1.0 x 0.14, the pouch 0.3 x 0.2; the icon as the lottery reveals it; the card as
// the manifest says it is shared.
std::vector<Kind> Kinds(const nlohmann::json& doc) {
    return {{"frame", 1.0 * kPxPerUnit, 1.4 * kPxPerUnit},
            {"fork", 1.0 * kPxPerUnit, std::floor(0.14 * kPxPerUnit)},
            {"pouch", 0.3 * kPxPerUnit, 0.2 * kPxPerUnit},
            {"icon", 280, 280},
            {"share", doc["share_size"][0].get<double>(), doc["share_size"][1].get<double>()}};
}

TEST(SkinsArt, TheManifestListsEverySkinInIdOrder) {
    const nlohmann::json doc = Manifest();
    ASSERT_TRUE(doc.contains("skins") && doc["skins"].is_array());
    ASSERT_TRUE(doc.contains("share_size") && doc["share_size"].is_array() && doc["share_size"].size() == 2);
    const auto& skins = doc["skins"];
    EXPECT_GE(skins.size(), 12u);
    std::set<std::string> names, rubbers;
    for (std::size_t i = 0; i < skins.size(); ++i) {
        const auto& s = skins[i];
        SCOPED_TRACE("skin " + std::to_string(i));
        // A skin's id is its index: the lottery's icons, the rubber colours and the resources
        // are all looked up by it.
        ASSERT_TRUE(s.contains("id") && s["id"].is_number_integer());
        EXPECT_EQ(s["id"].get<int>(), static_cast<int>(i));
        ASSERT_TRUE(s.contains("name") && s["name"].is_string());
        EXPECT_FALSE(s["name"].get<std::string>().empty());
        EXPECT_TRUE(names.insert(s["name"].get<std::string>()).second) << "a second skin of that name";
        for (const char* key : {"frame", "fork", "pouch", "icon", "share", "rubber"})
            ASSERT_TRUE(s.contains(key) && s[key].is_string()) << key;
        int rgb[3];
        EXPECT_TRUE(ParseHex(s["rubber"].get<std::string>(), rgb)) << s["rubber"];
        EXPECT_TRUE(rubbers.insert(s["rubber"].get<std::string>()).second) << "a rubber colour another skin has";
    }
}

// Skin 0 is what the slingshot wears before any skin is applied: the scene's own frame, fork,
// pouch and bands.
TEST(SkinsArt, SkinZeroIsTheSlingshotTheSceneDraws) {
    const nlohmann::json doc = Manifest();
    ASSERT_FALSE(doc["skins"].empty());
    const auto& zero = doc["skins"][0];
    int rgb[3];
    ASSERT_TRUE(ParseHex(zero["rubber"].get<std::string>(), rgb));
    EXPECT_EQ(rgb[0], std::lround(sv::RUBBER_COLOR.r * 255.0f));
    EXPECT_EQ(rgb[1], std::lround(sv::RUBBER_COLOR.g * 255.0f));
    EXPECT_EQ(rgb[2], std::lround(sv::RUBBER_COLOR.b * 255.0f));

    test_support::TestPlatform platform;
    test_support::GameHarness game(platform);
    game.Frames(1);
    std::set<std::string> drawn;
    for (const auto& object : game.scene().objects())
    {
        if (auto* r = object->GetComponent<engine::SpriteRenderer>(); r && r->sprite && r->sprite->texture)
            drawn.insert(r->sprite->texture->path);
        // The frame is drawn through the material a skin puts its texture on.
        if (auto* m = object->GetComponent<engine::MeshRenderer>(); m && m->drawnMaterial().mainTexture)
            drawn.insert(m->drawnMaterial().mainTexture->path);
    }
    for (const char* key : {"frame", "fork", "pouch"})
        EXPECT_TRUE(drawn.count(zero[key].get<std::string>())) << zero[key] << " is not what the scene draws";
}

TEST(SkinsArt, EverySkinHasItsPicturesAtTheirSizes) {
    const nlohmann::json doc = Manifest();
    const std::vector<Kind> kinds = Kinds(doc);
    for (const auto& s : doc["skins"]) {
        for (const Kind& kind : kinds) {
            const std::string file = s[kind.key].get<std::string>();
            SCOPED_TRACE(file);
            ASSERT_EQ(file.rfind("art/", 0), 0u) << "named as the scene names it, under assets/";
            ASSERT_TRUE(fs::is_regular_file(kAssets / file));
            const std::string svg = Read(kAssets / file);
            engine::SvgSize size;
            std::string error;
            ASSERT_TRUE(engine::SvgIntrinsicSize(svg, &size, &error)) << error;
            EXPECT_EQ(size.width, kind.width) << kind.key;
            EXPECT_EQ(size.height, kind.height) << kind.key;
            const engine::RasterImage img = engine::RasterizeSvg(svg, int(size.width), int(size.height), &error);
            ASSERT_TRUE(img) << error;
            EXPECT_GT(Coverage(img), img.width * img.height / 100);
            if (std::string(kind.key) == "share") {
                // Posted anywhere, on any background: every pixel is opaque.
                EXPECT_EQ(Coverage(img), img.width * img.height);
                int translucent = 0;
                for (std::size_t i = 3; i < img.pixels.size(); i += 4) translucent += img.pixels[i] != 255;
                EXPECT_EQ(translucent, 0);
            }
            if (std::string(kind.key) == "icon") {
                // A collection cell at its smallest: the silhouette still fills a good part of it.
                for (int side : {64, 48}) {
                    const engine::RasterImage thumb = engine::RasterizeSvg(svg, side, side, &error);
                    ASSERT_TRUE(thumb) << error;
                    EXPECT_GT(Coverage(thumb), side * side / 5) << side << " px";
                }
            }
        }
    }
}

// The bands are tied where the scene's rigs are, and the pouch hangs in the crook: a frame drawn
// another way would leave the bands tied to air or the pouch sunk into the wood.
TEST(SkinsArt, EveryFrameIsSolidWhereTheBandsTieAndOpenWhereThePouchRests) {
    const nlohmann::json doc = Manifest();
    const int w = int(1.0 * kPxPerUnit), h = int(1.4 * kPxPerUnit);
    auto pixel = [&](glm::vec3 local) {
        return std::pair<int, int>{int(std::lround((local.x + 0.5) * kPxPerUnit)),
                                   int(std::lround((0.7 - local.y) * kPxPerUnit))};
    };
    for (const auto& s : doc["skins"]) {
        const std::string file = s["frame"].get<std::string>();
        SCOPED_TRACE(file);
        std::string error;
        const engine::RasterImage img = engine::RasterizeSvg(Read(kAssets / file), w, h, &error);
        ASSERT_TRUE(img) << error;
        for (glm::vec3 tie : {sv::FORK_LEFT_LOCAL, sv::FORK_RIGHT_LOCAL}) {
            const auto [x, y] = pixel(tie);
            EXPECT_EQ(img.At(x, y)[3], 255) << "tie point " << x << "," << y;
        }
        const auto [x, y] = pixel(glm::vec3(0.0f));
        EXPECT_EQ(img.At(x, y)[3], 0) << "the pouch's rest " << x << "," << y;
    }
}

TEST(SkinsArt, EveryPictureUnderSkinsIsNamedByTheManifest) {
    const nlohmann::json doc = Manifest();
    std::set<std::string> named;
    for (const auto& s : doc["skins"])
        for (const char* key : {"frame", "fork", "pouch", "icon", "share"}) named.insert(s[key].get<std::string>());
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "art" / "skins")) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        const std::string name = fs::relative(entry.path(), kAssets).string();
        EXPECT_TRUE(named.count(name)) << name << " is not in skins.json";
    }
    EXPECT_GT(count, 0);
}

// What the share sheet is handed: SlingshotIcons/slingshot_bytes<id>.png under the built
// resources, a PNG of the share size that shows exactly the committed card.
TEST(SkinsArt, TheBuildRendersEachShareCardToItsResource) {
    const nlohmann::json doc = Manifest();
    const int w = doc["share_size"][0].get<int>(), h = doc["share_size"][1].get<int>();
    for (const auto& s : doc["skins"]) {
        const fs::path png = kBuilt / "SlingshotIcons" / ("slingshot_bytes" + std::to_string(s["id"].get<int>()) + ".png");
        SCOPED_TRACE(png.string());
        ASSERT_TRUE(fs::is_regular_file(png));
        const std::string bytes = Read(png);
        ASSERT_GE(bytes.size(), 8u);
        EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(surface), w);
        EXPECT_EQ(cairo_image_surface_get_height(surface), h);
        std::string error;
        const engine::RasterImage card = engine::RasterizeSvg(Read(kAssets / s["share"].get<std::string>()), w, h, &error);
        ASSERT_TRUE(card) << error;
        if (cairo_image_surface_get_width(surface) == w && cairo_image_surface_get_height(surface) == h) {
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            const int stride = cairo_image_surface_get_stride(surface);
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t word;
                    std::memcpy(&word, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
                    const int argb[4] = {int(word >> 16 & 255), int(word >> 8 & 255), int(word & 255), int(word >> 24)};
                    const std::uint8_t* p = card.At(x, y);
                    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(argb[c] - int(p[c])));
                }
            // PNG stores straight alpha; the card is opaque, so only rounding could differ.
            EXPECT_LE(worst, 1) << "the PNG is not the rendering of the card as committed";
        }
        cairo_surface_destroy(surface);
    }
}

// The sheets that show the skins in play and in the menus name real pictures.
TEST(SkinsArt, TheSkinSheetsComposeFromTheSkins) {
    const fs::path dir = kAssets.parent_path() / "docs" / "art" / "src";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        std::string svg, error;
        ASSERT_TRUE(app::ComposeMockup(entry.path().string(), kAssets.string(), &svg, &error)) << error;
        EXPECT_EQ(svg.find("href=\"../"), std::string::npos);
    }
    EXPECT_GE(count, 2);
}

}  // namespace
