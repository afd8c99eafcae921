// The atlas: every picture lands whole, its 2 px of padding repeat its edge pixels, cells never
// overlap, the build is the same on any number of threads, and a broken source becomes the
// placeholder without failing the page.
#include "engine/art/atlas_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace engine {
namespace {

// A picture whose every pixel is different: (x, y, seed, alpha).
RasterImage Gradient(int w, int h, std::uint8_t seed) {
    RasterImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.At(x, y);
            // The product is cut to a byte and wraps from 13 on: 13 * 20 = 260 becomes 4. The
            // pictures compared pixel by pixel are at most 6 wide or high, so their values do not
            // wrap.
            p[0] = static_cast<std::uint8_t>(x * 20);
            p[1] = static_cast<std::uint8_t>(y * 20);
            // The seed is the same across one picture and differs between pictures, so a pixel
            // that comes from a neighbour's cell is noticed.
            p[2] = seed;
            p[3] = 200;
        }
    return img;
}

// Compares all four channels, alpha included; both pointers must have 4 readable bytes.
bool SamePixel(const std::uint8_t* a, const std::uint8_t* b) { return std::equal(a, a + 4, b); }

TEST(AtlasBuilder, PaddingRepeatsTheEdgePixels) {
    AtlasBuilder builder;
    builder.AddImage("a", Gradient(3, 3, 10));
    builder.AddImage("b", Gradient(5, 2, 20));
    // In a picture one pixel wide the same column is both the left and the right edge, so both
    // sides of the padding repeat it.
    builder.AddImage("c", Gradient(1, 6, 30));
    AtlasPage page;
    std::vector<std::string> errors;
    ASSERT_TRUE(builder.Build(&page, &errors));
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(page.entries.size(), 3u);
    const int pad = AtlasBuilder::PADDING;
    ASSERT_EQ(pad, 2);

    for (auto [name, seed] : {std::pair{"a", 10}, std::pair{"b", 20}, std::pair{"c", 30}}) {
        const AtlasEntry* e = page.Find(name);
        ASSERT_NE(e, nullptr) << name;
        // The source is drawn again from the entry's own size. A wrong width or height would move
        // the expected edge, and the padding comparison below would fail.
        const RasterImage src = Gradient(e->width, e->height, static_cast<std::uint8_t>(seed));
        // An entry's x and y name the picture's corner, inside its padding. These four bounds also
        // keep the reads in the loop below within the page.
        ASSERT_GE(e->x, pad);
        ASSERT_GE(e->y, pad);
        ASSERT_LE(e->x + e->width + pad, page.image.width);
        ASSERT_LE(e->y + e->height + pad, page.image.height);
        for (int y = -pad; y < e->height + pad; ++y)
            for (int x = -pad; x < e->width + pad; ++x) {
                // Clamping picks the nearest source pixel. For a width of 3, x runs from -2 to 4
                // and maps to 0, 0, 0, 1, 2, 2, 2; outside a corner both axes clamp, so the corner
                // pixel repeats.
                const int sx = std::clamp(x, 0, e->width - 1), sy = std::clamp(y, 0, e->height - 1);
                ASSERT_TRUE(SamePixel(page.image.At(e->x + x, e->y + y), src.At(sx, sy)))
                    << name << " at " << x << "," << y;
            }
    }

    // Padded cells are disjoint.
    for (std::size_t i = 0; i < page.entries.size(); ++i)
        for (std::size_t j = i + 1; j < page.entries.size(); ++j) {
            const AtlasEntry &a = page.entries[i], &b = page.entries[j];
            // Being apart on one axis is enough, and cells may touch. With a.x = 2 and a width of
            // 3 the cell of a ends at 7, so b.x may be 9, where its padding starts at 7.
            const bool apart = a.x + a.width + pad <= b.x - pad || b.x + b.width + pad <= a.x - pad ||
                               a.y + a.height + pad <= b.y - pad || b.y + b.height + pad <= a.y - pad;
            EXPECT_TRUE(apart) << a.name << " and " << b.name;
        }

    float u0, v0, u1, v1;
    const AtlasEntry& a = *page.Find("a");
    // The coordinates span the picture without its padding: u0 is its left edge and v1 its bottom
    // edge, 3 rows below a.y, each divided by the page size.
    page.Uv(a, &u0, &v0, &u1, &v1);
    EXPECT_FLOAT_EQ(u0, static_cast<float>(a.x) / static_cast<float>(page.image.width));
    EXPECT_FLOAT_EQ(v1, static_cast<float>(a.y + 3) / static_cast<float>(page.image.height));
}

TEST(AtlasBuilder, PagesAreCutToWhatTheyHoldAndRefuseWhatDoesNotFit) {
    AtlasBuilder builder(64);
    // With padding a cell is 20 + 2 * 2 = 24 wide. Two take 48 of the 64 pixels and a third would
    // need 72, so four pictures make two shelves, 48 high.
    for (int i = 0; i < 4; ++i) builder.AddImage("p" + std::to_string(i), Gradient(20, 20, 1));
    AtlasPage page;
    ASSERT_TRUE(builder.Build(&page));
    EXPECT_EQ(page.image.width, 64);   // two 24-pixel cells a shelf: squarer than one a shelf
    EXPECT_EQ(page.image.height, 48);
    // One picture alone takes its own size and its padding, nothing more.
    AtlasBuilder one;
    one.AddImage("backdrop", Gradient(100, 150, 1));
    ASSERT_TRUE(one.Build(&page));
    // The sizes are 100 + 4 and 150 + 4, not rounded up to a larger step.
    EXPECT_EQ(page.image.width, 104);
    EXPECT_EQ(page.image.height, 154);

    AtlasBuilder tooSmall(32);
    // The width alone rules it out: 40 + 4 = 44 is more than 32, though the height of 8 would fit.
    tooSmall.AddImage("big", Gradient(40, 4, 1));
    std::vector<std::string> errors;
    // Unlike a source that cannot be drawn, a picture without room fails the whole build.
    EXPECT_FALSE(tooSmall.Build(&page, &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "1 pictures do not fit into one 32 x 32 page");
    // The page still held the picture of the build before, so a failed build has to empty it and
    // not leave old content behind.
    EXPECT_FALSE(page.image);
}

constexpr const char* kDisc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#3a8"/></svg>)";

// Large enough to be rendered in bands on several threads: a gradient, curves across the seams.
constexpr const char* kBackdrop = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 70 80">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#7ec8f2"/><stop offset="1" stop-color="#fff6e3"/></linearGradient></defs>
  <rect width="70" height="80" fill="url(#g)"/><circle cx="35" cy="40" r="30" fill="#8ccb5e" fill-opacity="0.6"/>
  <path d="M0 50c20-10 50-10 70 0" fill="none" stroke="#3b2a3f" stroke-width="0.7"/></svg>)svg";

TEST(AtlasBuilder, RasterizesSourcesTheSameOnAnyNumberOfThreads) {
    AtlasBuilder builder;
    builder.AddSvg("backdrop", kBackdrop, 700, 800);
    // Twelve more pictures of different sizes give the threads uneven work, so a layout or drawing
    // that depended on who finishes first would change the pixels.
    for (int i = 0; i < 12; ++i) builder.AddSvg("disc" + std::to_string(i), kDisc, 16 + i * 4, 16 + i * 3);
    AtlasPage one, many;
    ASSERT_TRUE(builder.Build(&one, nullptr, 1));
    ASSERT_TRUE(builder.Build(&many, nullptr, 6));
    EXPECT_EQ(one.image.pixels, many.image.pixels);
    // The banded picture is the one RasterizeSvg makes whole, but for gradient rounding.
    const RasterImage whole = RasterizeSvg(kBackdrop, 700, 800);
    const AtlasEntry* b = many.Find("backdrop");
    ASSERT_NE(b, nullptr);
    int worst = 0;
    // The inner loop runs over bytes, 4 for each of 700 pixels, from the start of the row. It
    // needs the pixels of a row to lie next to each other in both images.
    for (int y = 0; y < 800; ++y)
        for (int x = 0; x < 700 * 4; ++x)
            worst = std::max(worst, std::abs(int(whole.At(0, y)[x]) - int(many.image.At(b->x, b->y + y)[x])));
    // Each channel may be off by one level at most; a visible seam between bands would exceed
    // that.
    EXPECT_LE(worst, 1);
    const AtlasEntry* e = one.Find("disc11");
    ASSERT_NE(e, nullptr);
    // The last disc has i = 11, so it measures 16 + 44 = 60 by 16 + 33 = 49.
    EXPECT_EQ(e->width, 60);
    EXPECT_EQ(e->height, 49);
    EXPECT_EQ(one.image.At(e->x + 30, e->y + 24)[3], 255);  // the disc's middle
}

TEST(AtlasBuilder, ABrokenSourceBecomesThePlaceholder) {
    AtlasBuilder builder;
    builder.AddSvg("good", kDisc, 16, 16);
    builder.AddSvg("broken", "<svg", 16, 16);
    builder.AddSvg("missing", "", 8, 8);  // a file that could not be read gives no bytes
    AtlasPage page;
    std::vector<std::string> errors;
    // Broken sources are reported through the error list while the build succeeds. The good
    // picture adds no message, and the others come in the order they were added.
    ASSERT_TRUE(builder.Build(&page, &errors));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].rfind("broken: the SVG document cannot be read", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1], "missing: the SVG document is empty");
    ASSERT_NE(page.Find("missing"), nullptr);
    // The placeholder takes the size that was asked for, so callers can place it like the real
    // picture.
    EXPECT_EQ(page.Find("missing")->width, 8);
    const AtlasEntry* e = page.Find("broken");
    ASSERT_NE(e, nullptr);
    // The expected placeholder is made at the same 16 x 16 size, so it can be compared pixel by
    // pixel without scaling.
    const RasterImage fallback = FallbackImage(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_TRUE(SamePixel(page.image.At(e->x + x, e->y + y), fallback.At(x, y)));
}

}  // namespace
}  // namespace engine
