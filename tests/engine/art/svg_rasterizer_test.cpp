// The SVG rasterizer: pixels come out premultiplied in R, G, B, A byte order, the viewBox is
// fitted to the size asked for, and bad or oversized input is refused with a reason.
#include "engine/art/svg_rasterizer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace engine {
namespace {

std::array<int, 4> Px(const RasterImage& img, int x, int y) {
    const std::uint8_t* p = img.At(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Left half opaque orange, right half blue at half opacity, a transparent strip at the bottom.
constexpr const char* kTwoHalves =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30" viewBox="0 0 4 3">
         <rect x="0" y="0" width="2" height="2" fill="#ff8000"/>
         <rect x="2" y="0" width="2" height="2" fill="#0000ff" fill-opacity="0.5"/>
       </svg>)";

TEST(SvgRasterizer, PremultipliedRgbaInByteOrder) {
    std::string error;
    RasterImage img = RasterizeSvg(kTwoHalves, 4, 3, &error);
    ASSERT_TRUE(img) << error;
    ASSERT_EQ(img.width, 4);
    ASSERT_EQ(img.height, 3);
    ASSERT_EQ(img.pixels.size(), 4u * 3u * 4u);
    EXPECT_EQ(Px(img, 0, 0), (std::array<int, 4>{255, 128, 0, 255}));
    EXPECT_EQ(Px(img, 1, 1), (std::array<int, 4>{255, 128, 0, 255}));
    // Half-transparent blue: colour scaled by alpha, so blue equals alpha.
    const auto blue = Px(img, 3, 0);
    EXPECT_EQ(blue[0], 0);
    EXPECT_EQ(blue[1], 0);
    EXPECT_NEAR(blue[3], 128, 1);
    EXPECT_EQ(blue[2], blue[3]);
    EXPECT_EQ(Px(img, 2, 2), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(SvgRasterizer, FitsTheViewBoxToTheSizeAsked) {
    RasterImage img = RasterizeSvg(kTwoHalves, 40, 30);
    ASSERT_TRUE(img);
    EXPECT_EQ(Px(img, 5, 5), (std::array<int, 4>{255, 128, 0, 255}));
    EXPECT_EQ(Px(img, 19, 19), (std::array<int, 4>{255, 128, 0, 255}));
    EXPECT_EQ(Px(img, 21, 5)[1], 0);   // blue half starts at x = 20
    EXPECT_EQ(Px(img, 5, 21)[3], 0);   // nothing below y = 20
    // A picture twice as wide as its document keeps its aspect: centred, sides left clear.
    RasterImage wide = RasterizeSvg(kTwoHalves, 80, 30);
    ASSERT_TRUE(wide);
    EXPECT_EQ(Px(wide, 5, 5)[3], 0);
    EXPECT_EQ(Px(wide, 25, 5), (std::array<int, 4>{255, 128, 0, 255}));
}

TEST(SvgRasterizer, IntrinsicSizeFromWidthAndHeightOrViewBox) {
    SvgSize size;
    ASSERT_TRUE(SvgIntrinsicSize(kTwoHalves, &size));
    EXPECT_DOUBLE_EQ(size.width, 40.0);
    EXPECT_DOUBLE_EQ(size.height, 30.0);
    ASSERT_TRUE(SvgIntrinsicSize(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 32"/>)", &size));
    EXPECT_DOUBLE_EQ(size.width, 64.0);
    EXPECT_DOUBLE_EQ(size.height, 32.0);
}

TEST(SvgRasterizer, RefusesWhatItCannotRenderWithAReason) {
    std::string error;
    EXPECT_FALSE(RasterizeSvg("this is not a picture", 8, 8, &error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;

    error.clear();
    EXPECT_FALSE(RasterizeSvg("", 8, 8, &error));
    EXPECT_EQ(error, "the SVG document is empty");

    error.clear();
    const std::string huge = std::string(kTwoHalves) + std::string(MAX_SVG_BYTES, ' ');
    EXPECT_FALSE(RasterizeSvg(huge, 8, 8, &error));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;

    for (auto [w, h] : {std::pair{0, 8}, std::pair{8, -1}, std::pair{MAX_RASTER_SIDE + 1, 8}}) {
        error.clear();
        EXPECT_FALSE(RasterizeSvg(kTwoHalves, w, h, &error));
        EXPECT_NE(error.find("outside 1 to"), std::string::npos) << error;
    }
}

TEST(SvgRasterizer, NeverReadsOtherFiles) {
    // A document that points at another picture on disk draws nothing from it.
    const auto dir = std::filesystem::temp_directory_path() / ("tarvonix-svg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto other = dir / "other.svg";
    std::ofstream(other) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4">)"
                            R"(<rect id="r" width="4" height="4" fill="red"/></svg>)";
    const std::string doc = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                            R"(width="4" height="4"><use xlink:href="file://)" +
                            other.string() + R"(#r"/><image width="4" height="4" xlink:href="file://)" +
                            other.string() + R"("/></svg>)";
    RasterImage img = RasterizeSvg(doc, 4, 4);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(img);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(img, x, y)[3], 0) << x << "," << y;
}

TEST(SvgRasterizer, FallbackIsOpaqueAndPlainlyNotArt) {
    RasterImage img = FallbackImage(8, 8);
    ASSERT_TRUE(img);
    EXPECT_EQ(Px(img, 0, 0), (std::array<int, 4>{255, 0, 255, 255}));
    EXPECT_EQ(Px(img, 2, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_FALSE(FallbackImage(0, 4));
}

}  // namespace
}  // namespace engine
