// The menus' kit as its manifest promises it: every entry names a picture that exists, is the size
// the manifest says and renders; every picture under art/ui is listed; a 9-slice picture's
// borders leave a middle, and its edges and middle are the same all along the way they stretch;
// every screen mockup composes from real kit pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/ui_mockup.h"
#include "engine/art/svg_rasterizer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TARVONIX_ASSETS_DIR);

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<app::KitEntry> Kit() {
    std::vector<app::KitEntry> kit;
    std::string error;
    EXPECT_TRUE(app::ReadKit(kAssets.string(), &kit, &error)) << error;
    return kit;
}

int Differ(const std::uint8_t* a, const std::uint8_t* b) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

TEST(UiKit, EveryEntryIsARealPictureOfItsSize) {
    const std::vector<app::KitEntry> kit = Kit();
    ASSERT_FALSE(kit.empty());
    std::set<std::string> names;
    for (const app::KitEntry& e : kit) {
        SCOPED_TRACE(e.name);
        EXPECT_TRUE(names.insert(e.name).second) << "a second entry of that name";
        const fs::path file = kAssets / e.file;
        ASSERT_TRUE(fs::is_regular_file(file)) << file;
        const std::string svg = Read(file);
        engine::SvgSize size;
        std::string error;
        ASSERT_TRUE(engine::SvgIntrinsicSize(svg, &size, &error)) << error;
        EXPECT_DOUBLE_EQ(size.width, e.width);
        EXPECT_DOUBLE_EQ(size.height, e.height);
        const engine::RasterImage img = engine::RasterizeSvg(svg, int(e.width), int(e.height), &error);
        EXPECT_TRUE(img) << error;
    }
}

TEST(UiKit, EveryPictureOfTheKitIsListed) {
    std::set<std::string> listed;
    for (const app::KitEntry& e : Kit()) listed.insert(e.file);
    int count = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kAssets / "art" / "ui")) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        const std::string name = fs::relative(entry.path(), kAssets).string();
        EXPECT_TRUE(listed.count(name)) << name << " is not in kit.json";
    }
    EXPECT_EQ(count, static_cast<int>(listed.size()));
}

// Stretching repeats the middle columns of the top and bottom rows and the middle rows of the
// left and right columns: a highlight or a corner that reaches past a border would smear.
TEST(UiKit, SlicedPicturesStretchWithoutChangingTheirLook) {
    int sliced = 0;
    for (const app::KitEntry& e : Kit()) {
        if (!e.sliced) continue;
        ++sliced;
        SCOPED_TRACE(e.name);
        EXPECT_GT(e.left, 0);
        EXPECT_GT(e.top, 0);
        EXPECT_GT(e.right, 0);
        EXPECT_GT(e.bottom, 0);
        // Borders that take the whole height (or width) make a 3-slice that stretches one way only.
        ASSERT_LE(e.left + e.right, e.width);
        ASSERT_LE(e.top + e.bottom, e.height);
        ASSERT_TRUE(e.left + e.right < e.width || e.top + e.bottom < e.height) << "nothing is left to stretch";
        std::string error;
        const engine::RasterImage img = engine::RasterizeSvg(Read(kAssets / e.file), int(e.width), int(e.height), &error);
        ASSERT_TRUE(img) << error;
        const int x0 = int(e.left), x1 = int(e.width - e.right), y0 = int(e.top), y1 = int(e.height - e.bottom);
        int worstColumn = 0, worstRow = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = x0 + 1; x < x1; ++x) worstColumn = std::max(worstColumn, Differ(img.At(x, y), img.At(x0, y)));
        for (int x = 0; x < img.width; ++x)
            for (int y = y0 + 1; y < y1; ++y) worstRow = std::max(worstRow, Differ(img.At(x, y), img.At(x, y0)));
        // Antialiasing leaves a level or two; a drawn detail differs by far more.
        EXPECT_LE(worstColumn, 3) << "the middle columns differ";
        EXPECT_LE(worstRow, 3) << "the middle rows differ";
    }
    EXPECT_GT(sliced, 0);
}

TEST(UiKit, TheMockupsComposeFromTheKit) {
    const fs::path dir = fs::path(TARVONIX_ASSETS_DIR).parent_path() / "docs" / "ui" / "mockups" / "src";
    int count = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".svg") continue;
        ++count;
        SCOPED_TRACE(entry.path().filename().string());
        std::string svg, error;
        ASSERT_TRUE(app::ComposeMockup(entry.path().string(), kAssets.string(), &svg, &error)) << error;
        // Every reference was embedded: nothing is left for the rasterizer to refuse.
        EXPECT_EQ(svg.find("href=\"../"), std::string::npos);
        engine::SvgSize size;
        ASSERT_TRUE(engine::SvgIntrinsicSize(svg, &size, &error)) << error;
        EXPECT_EQ(size.width, 1080);
        EXPECT_EQ(size.height, 1920);
    }
    EXPECT_GE(count, 20);
}

TEST(UiKit, AMockupMayNotReachOutsideTheAssets) {
    const fs::path dir = fs::path(::testing::TempDir()) / "tarvonix_mockup";
    fs::create_directories(dir);
    const fs::path file = dir / "outside.svg";
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
                           "<image href=\"/etc/passwd.svg\" width=\"10\" height=\"10\"/></svg>";
    std::string svg, error;
    EXPECT_FALSE(app::ComposeMockup(file.string(), kAssets.string(), &svg, &error));
    EXPECT_NE(error.find("not an SVG under"), std::string::npos) << error;
}

// A sliced picture drawn larger keeps its corners: the composed piece at the top left shows the
// source's own top-left corner at its own size.
TEST(UiKit, ASlicedPictureKeepsItsCornersWhenStretched) {
    const fs::path dir = fs::path(::testing::TempDir()) / "tarvonix_mockup";
    fs::create_directories(dir);
    const fs::path file = dir / "window.svg";
    std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"1200\">"
                           "<image href=\""
                        << (kAssets / "art/ui/panel_window.svg").string()
                        << "\" x=\"0\" y=\"0\" width=\"900\" height=\"1200\"/></svg>";
    std::string svg, error;
    ASSERT_TRUE(app::ComposeMockup(file.string(), kAssets.string(), &svg, &error)) << error;
    const engine::RasterImage big = engine::RasterizeSvg(svg, 900, 1200, &error);
    ASSERT_TRUE(big) << error;
    const engine::RasterImage own = engine::RasterizeSvg(Read(kAssets / "art/ui/panel_window.svg"), 400, 480, &error);
    ASSERT_TRUE(own) << error;
    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 60; ++x) {
            worst = std::max(worst, Differ(big.At(x, y), own.At(x, y)));
            worst = std::max(worst, Differ(big.At(899 - x, 1199 - y * 80 / 200), own.At(399 - x, 479 - y * 80 / 200)));
        }
    EXPECT_LE(worst, 8);
}

}  // namespace
