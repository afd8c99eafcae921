// A headless run's screenshot: drawn offscreen by the GL device at the run's size, at the moment
// --at names, without changing anything the run does (its trace is the same byte for byte).
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless/headless.h"
#include "tests/support/offscreen_gl.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using test_support::TempDir;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The picture's pixels (cairo's xRGB words, top row first); empty when it is no PNG.
std::vector<std::uint32_t> ReadPng(const std::string& path, int& width, int& height) {
    std::vector<std::uint32_t> out;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        width = cairo_image_surface_get_width(s);
        height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) out.push_back(*reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4) & 0xFFFFFFu);
    }
    cairo_surface_destroy(s);
    return out;
}

std::size_t DistinctColours(std::vector<std::uint32_t> p) {
    std::sort(p.begin(), p.end());
    return static_cast<std::size_t>(std::unique(p.begin(), p.end()) - p.begin());
}

TEST(HeadlessScreenshotTest, APictureAtItsMomentAndTheSameRunOtherwise) {
    test_support::KeepGlDriverLoaded();  // the runs' windows load and drop it
    TempDir dir;
    auto options = [&](const std::string& name) {
        HeadlessOptions o;
        o.dataDir = dir.path() + "/" + name;
        o.seed = 9;
        o.size = {270, 480};
        o.autoplay = true;
        o.seconds = 4.0;
        o.tracePath = dir.path() + "/" + name + ".jsonl";
        return o;
    };
    const HeadlessOptions plain = options("plain");
    ASSERT_EQ(headless::Run(plain).exitCode, 0);

    HeadlessOptions early = options("early");
    early.screenshotPath = dir.path() + "/early.png";
    early.screenshotAt = 1.0;
    const RunResult shot = headless::Run(early);
    if (shot.exitCode != 0 && !test_support::GlRequired() && shot.error.find("cannot draw") != std::string::npos)
        GTEST_SKIP() << shot.error;
    ASSERT_EQ(shot.exitCode, 0) << shot.error;
    HeadlessOptions last = options("last");
    last.screenshotPath = dir.path() + "/last.png";
    ASSERT_EQ(headless::Run(last).exitCode, 0);

    EXPECT_EQ(ReadAll(early.tracePath), ReadAll(plain.tracePath)) << "the picture changes nothing in the run";
    int w = 0, h = 0, w2 = 0, h2 = 0;
    const std::vector<std::uint32_t> a = ReadPng(early.screenshotPath, w, h);
    const std::vector<std::uint32_t> b = ReadPng(last.screenshotPath, w2, h2);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(glm::ivec2(w, h), glm::ivec2(270, 480));
    EXPECT_EQ(glm::ivec2(w2, h2), glm::ivec2(270, 480));
    EXPECT_GT(DistinctColours(a), 300u) << "a drawn field, not a blank";
    EXPECT_NE(a, b) << "1 s and the run's end are other moments";
}

TEST(HeadlessScreenshotTest, AFileThatCannotBeWrittenIsExitCodeTwo) {
    test_support::KeepGlDriverLoaded();
    TempDir dir;
    HeadlessOptions o;
    o.dataDir = dir.path() + "/data";
    o.size = {90, 160};
    o.seconds = 0.5;
    o.screenshotPath = dir.path() + "/no/such/folder/shot.png";
    const RunResult r = headless::Run(o);
    if (r.exitCode != 0 && !test_support::GlRequired() && r.error.find("cannot draw") != std::string::npos)
        GTEST_SKIP() << r.error;
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.error.find("cannot write the screenshot " + o.screenshotPath), std::string::npos) << r.error;
}

}  // namespace
}  // namespace app::headless
