// The glyph atlas with the real face: images rasterized once and reused, the dirty rectangle
// the renderer uploads, padding that keeps neighbours apart, outline images, and a full atlas
// that refuses rather than overwrites, then evicts only between frames.
#include "engine/text/glyph_atlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "tests/engine/text/ui_font_fixture.h"

namespace engine {
namespace {

// The font pointer is borrowed from the loaded pair, not owned. A fatal failure in SetUp keeps the
// test body from running, so the tests use font without a null check of their own.
class GlyphAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiFonts* fonts = test::LoadedUiFonts();
        ASSERT_NE(fonts, nullptr);
        font = fonts->regular.get();
    }
    std::uint32_t Glyph(char32_t c) const { return font->GlyphIndex(c); }

    Font* font = nullptr;
};

// Copies one image out of its page as tightly packed rows, one byte per texel. Being a copy, it
// can be held and compared with the page later. A glyph without an image gives an empty vector.
std::vector<std::uint8_t> Region(const GlyphAtlas& atlas, const AtlasGlyph& g) {
    std::vector<std::uint8_t> out;
    const std::uint8_t* page = atlas.PagePixels(g.page);
    for (int row = 0; row < g.height; ++row) {
        // Pages are stored row by row, pageSize bytes to a row. With a page size of 64 and an
        // image at x 5, y 3, its row 2 starts at (3 + 2) * 64 + 5 = 325.
        const std::uint8_t* from = page + static_cast<std::size_t>(g.y + row) * static_cast<std::size_t>(atlas.pageSize()) + g.x;
        out.insert(out.end(), from, from + g.width);
    }
    return out;
}

// The right and bottom edges are exclusive, so rectangles that merely touch do not overlap: x 0
// with width 10 against x 10 fails on 10 < 10.
bool Overlap(const AtlasRect& a, const AtlasRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(GlyphAtlasBuckets, SizesGoToFewNearbyBuckets) {
    struct Case {
        float size;
        int bucket;
    };
    // Sizes of zero or less give 0, and a tiny positive one gives at least 1. Up to 32 the buckets
    // are whole pixels, then the step doubles with each doubling of the size: 33 / 2 = 16.5 rounds
    // up to 17, giving 34; 65 / 4 = 16.25 gives 64; 135 / 8 = 16.875 gives 136. Sizes beyond 256
    // stay at 256.
    const Case cases[] = {{0.0f, 0},   {-3.0f, 0},   {0.2f, 1},   {12.0f, 12},  {12.4f, 12}, {12.6f, 13},
                          {32.0f, 32}, {33.0f, 34},  {47.0f, 48}, {64.0f, 64},  {65.0f, 64}, {67.0f, 68},
                          {100.0f, 100}, {130.0f, 128}, {135.0f, 136}, {256.0f, 256}, {900.0f, 256}};
    for (const Case& c : cases) EXPECT_EQ(GlyphAtlas::BucketSize(c.size), c.bucket) << c.size;
    // The worst error is half a step, for example 0.5 / 16.5 or 1 / 33, both about 0.0303 and
    // below 1/32. The loop starts at 16 because half a pixel weighs more on smaller sizes: 0.5 /
    // 12.5 is already 0.04. Quarter steps are exact in a float, so 256 itself is reached.
    for (float size = 16.0f; size <= 256.0f; size += 0.25f) {
        const int bucket = GlyphAtlas::BucketSize(size);
        EXPECT_LE(std::abs(static_cast<float>(bucket) - size) / size, 0.0313f) << size << " -> " << bucket;
    }
}

TEST_F(GlyphAtlasTest, RasterizesOnceAndReusesTheImage) {
    GlyphAtlas atlas({.pageSize = 256});
    const AtlasGlyph* first = atlas.Find(*font, Glyph(U'Ж'), 40);
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->width, 0);
    EXPECT_GT(first->height, 0);
    EXPECT_EQ(first->pixelSize, 40);
    EXPECT_EQ(atlas.stats().rasterized, 1u);

    AtlasUpload upload;
    ASSERT_TRUE(atlas.TakeUpload(0, upload));
    EXPECT_FALSE(atlas.TakeUpload(0, upload)) << "an upload marks the page clean";

    // Pointer equality is the point here: the second request returns the stored record, adds no
    // rasterization and leaves the page clean.
    EXPECT_EQ(atlas.Find(*font, Glyph(U'Ж'), 40), first);
    EXPECT_EQ(atlas.stats().rasterized, 1u);
    EXPECT_TRUE(atlas.DirtyRect(0).empty());

    // Another size, another face style or the outline is another image.
    EXPECT_NE(atlas.Find(*font, Glyph(U'Ж'), 41), first);
    EXPECT_NE(atlas.Find(*font, Glyph(U'Ж'), 40, 2), first);
    // The three images are size 40, size 41, and size 40 with an outline of 2.
    EXPECT_EQ(atlas.stats().rasterized, 3u);
    EXPECT_EQ(atlas.glyphCount(), 3);
}

TEST_F(GlyphAtlasTest, DirtyRectangleHoldsExactlyTheNewImagesPixels) {
    GlyphAtlas atlas({.pageSize = 256});
    const AtlasGlyph* a = atlas.Find(*font, Glyph(U'a'), 30);
    const AtlasGlyph* w = atlas.Find(*font, Glyph(U'W'), 30);
    // Both records are read after both calls to Find, so adding the second image must not move or
    // change the record of the first.
    ASSERT_TRUE(a && w);
    AtlasUpload upload;
    ASSERT_TRUE(atlas.TakeUpload(0, upload));
    // The expected rectangle is the smallest one around both images, without their padding. It may
    // also take in texels between them that did not change.
    const int x0 = std::min(a->x, w->x), y0 = std::min(a->y, w->y);
    const int x1 = std::max(a->x + a->width, w->x + w->width), y1 = std::max(a->y + a->height, w->y + w->height);
    EXPECT_EQ(AtlasRect(upload.x, upload.y, upload.width, upload.height), AtlasRect(x0, y0, x1 - x0, y1 - y0));
    // Tightly packed rows of the page, as UpdateTexture takes them.
    for (int row = 0; row < upload.height; ++row) {
        // The two sides step differently: a page row is 256 bytes long, while a row of the upload
        // is just upload.width bytes.
        const std::uint8_t* page = atlas.PagePixels(0) + static_cast<std::size_t>(upload.y + row) * 256 + upload.x;
        ASSERT_TRUE(std::equal(page, page + upload.width, upload.pixels + static_cast<std::size_t>(row) * upload.width))
            << "row " << row;
    }

    // The next image alone is dirty, not what was uploaded before.
    const AtlasGlyph* y = atlas.Find(*font, Glyph(U'y'), 30);
    EXPECT_EQ(atlas.DirtyRect(0), AtlasRect(y->x, y->y, y->width, y->height));
}

TEST_F(GlyphAtlasTest, ImagesKeepTheirPaddingClearAndNeverOverlap) {
    const int padding = 2;
    GlyphAtlas atlas({.pageSize = 512, .padding = padding});
    // Holds 37 visible characters at three sizes, 111 images in all. The characters must map to
    // different glyphs: asking twice for one glyph returns the same image, and the overlap check
    // would then compare it with itself and fail. Spaces have no width and are skipped.
    std::vector<const AtlasGlyph*> images;
    for (int size : {14, 28, 56})
        for (char32_t c : std::u32string(U"Настройки Tarvonix: ÆØÅ ßąęćźżł ğış @#%&{}"))
            if (const AtlasGlyph* g = atlas.Find(*font, Glyph(c), size); g && g->width > 0) images.push_back(g);
    ASSERT_GT(images.size(), 90u);
    // The overlap and texel checks below ignore the page number and read page 0 alone, so they
    // hold only while everything fits on one page.
    ASSERT_EQ(atlas.pageCount(), 1);

    std::vector<bool> covered(512 * 512, false);
    for (std::size_t i = 0; i < images.size(); ++i) {
        const AtlasGlyph& g = *images[i];
        // The cell is the image with its own padding around it. An image at x 10 with width 20 has
        // a cell from 8 to 32, so the next image to its right starts at 34 at the earliest:
        // neighbours stay twice the padding apart.
        const AtlasRect cell{g.x - padding, g.y - padding, g.width + 2 * padding, g.height + 2 * padding};
        ASSERT_GE(cell.x, 0);
        ASSERT_GE(cell.y, 0);
        ASSERT_LE(cell.x + cell.width, 512);
        ASSERT_LE(cell.y + cell.height, 512);
        for (std::size_t j = 0; j < i; ++j) {
            const AtlasGlyph& h = *images[j];
            EXPECT_FALSE(Overlap(cell, {h.x - padding, h.y - padding, h.width + 2 * padding, h.height + 2 * padding}))
                << "images " << i << " and " << j;
        }
        for (int yy = g.y; yy < g.y + g.height; ++yy)
            for (int xx = g.x; xx < g.x + g.width; ++xx) covered[static_cast<std::size_t>(yy) * 512 + xx] = true;
    }
    const std::uint8_t* page = atlas.PagePixels(0);
    // Each texel outside the images has to be zero, so a filtered sample at the edge of an image
    // does not pick up traces of its neighbours.
    for (std::size_t i = 0; i < covered.size(); ++i) ASSERT_TRUE(covered[i] || page[i] == 0) << "texel " << i;
}

TEST_F(GlyphAtlasTest, OutlineImageIsTheGlyphGrownByTheStroke) {
    GlyphAtlas atlas({.pageSize = 256});
    for (int radius : {1, 3, 6}) {
        SCOPED_TRACE(radius);
        // Taken by value, so the comparison does not depend on what the next Find does to the
        // atlas.
        const AtlasGlyph fill = *atlas.Find(*font, Glyph(U'O'), 48);
        const AtlasGlyph* outline = atlas.Find(*font, Glyph(U'O'), 48, radius);
        ASSERT_NE(outline, nullptr);
        EXPECT_EQ(outline->outline, radius);
        // About radius more on every side (the rasterizer may round by a pixel).
        EXPECT_NEAR(outline->width, fill.width + 2 * radius, 1);
        EXPECT_NEAR(outline->height, fill.height + 2 * radius, 1);
        EXPECT_NEAR(outline->left, fill.left - radius, 1);
        // left shrinks while top grows, because top is measured upwards: with radius 3 the outline
        // starts 3 further left and 3 higher, and is 6 wider and 6 taller.
        EXPECT_NEAR(outline->top, fill.top + radius, 1);
        // The letter's hole stays open in its outline only for strokes thinner than the hole.
        const std::vector<std::uint8_t> pixels = Region(atlas, *outline);
        // The middle texel of the packed copy: for an image 50 wide and 52 high it is 26 * 50 + 25
        // = 1325.
        const std::uint8_t middle = pixels[static_cast<std::size_t>(outline->height / 2) * outline->width + outline->width / 2];
        EXPECT_EQ(middle, 0) << "the stroke filled the inside of the O";
    }
}

TEST_F(GlyphAtlasTest, FullAtlasRefusesNewImagesAndLeavesTheOnesInUseAlone) {
    GlyphAtlas atlas({.pageSize = 64, .maxPages = 2});
    const std::u32string letters = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::pair<const AtlasGlyph*, std::vector<std::uint8_t>>> held;
    std::size_t next = 0;
    const AtlasGlyph* refused = nullptr;
    // On a refusal next stays at the refused letter, so the same glyph can be asked for again
    // below.
    for (; next < letters.size(); ++next) {
        const AtlasGlyph* g = atlas.Find(*font, Glyph(letters[next]), 24);
        if (!g) {
            refused = g;
            break;
        }
        // The pixels are copied as they are now. Comparing them after the refusals shows whether a
        // later request wrote over an image already handed out.
        held.emplace_back(g, Region(atlas, *g));
    }
    ASSERT_LT(next, letters.size()) << "the pages never filled";
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(atlas.pageCount(), 2) << "a second page before refusing";
    EXPECT_EQ(atlas.stats().failed, 1u);
    const std::uint32_t epoch = atlas.epoch();

    // Within the frame nothing moves: every image handed out still shows its glyph.
    EXPECT_EQ(atlas.Find(*font, Glyph(letters[next]), 24), nullptr);
    for (const auto& [g, pixels] : held) EXPECT_EQ(Region(atlas, *g), pixels);
    EXPECT_EQ(atlas.epoch(), epoch);
}

TEST_F(GlyphAtlasTest, BetweenFramesAFullAtlasClearsThePageUsedLeastRecently) {
    GlyphAtlas atlas({.pageSize = 64, .maxPages = 2});
    // Fills the atlas with the letters until it refuses one; returns the refused one.
    const auto fillUntilRefused = [&](const std::u32string& letters, std::vector<char32_t> onPage[2]) {
        for (char32_t c : letters) {
            const AtlasGlyph* g = atlas.Find(*font, Glyph(c), 24);
            if (!g) return c;
            onPage[g->page].push_back(c);
        }
        return U'\0';
    };
    std::vector<char32_t> first[2];
    const char32_t refused = fillUntilRefused(U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", first);
    ASSERT_NE(refused, U'\0');
    // Page 1 has to hold something: its first letter serves further down as the evicted glyph that
    // is asked for again.
    ASSERT_FALSE(first[1].empty());
    // Both pages were used in that frame; the first one goes.
    atlas.BeginFrame();
    // The refusal in the frame before is what makes BeginFrame evict. One page is cleared and the
    // epoch goes from 0 to 1, which tells holders of older quads that their texture coordinates
    // may be stale.
    EXPECT_EQ(atlas.stats().evictions, 1u);
    EXPECT_EQ(atlas.epoch(), 1u);
    EXPECT_EQ(atlas.DirtyRect(0), AtlasRect(0, 0, 64, 64)) << "the cleared page is uploaded whole";
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(atlas.PagePixels(0)[i], 0) << "texel " << i;

    // Frame 2 uses page 0 only: the refused glyph finds room there, then more until it is full.
    const AtlasGlyph* placed = atlas.Find(*font, Glyph(refused), 24);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->page, 0);
    std::vector<char32_t> second[2];
    ASSERT_NE(fillUntilRefused(U"abcdefghijklmnopqrstuvwxyz", second), U'\0');
    // An image placed on page 1 now would count as a use of that page in this frame, and the next
    // eviction could no longer tell the two pages apart by age.
    EXPECT_TRUE(second[1].empty());
    atlas.BeginFrame();
    EXPECT_EQ(atlas.stats().evictions, 2u);
    EXPECT_EQ(atlas.DirtyRect(1), AtlasRect(0, 0, 64, 64)) << "page 1, last used a frame earlier, went";

    const std::uint64_t rasterized = atlas.stats().rasterized;
    // These requests must all be answered from page 0 without new work, hence the counter taken
    // just before.
    for (char32_t c : second[0]) EXPECT_EQ(atlas.Find(*font, Glyph(c), 24)->page, 0);
    EXPECT_EQ(atlas.stats().rasterized, rasterized) << "page 0's images survived";
    ASSERT_NE(atlas.Find(*font, Glyph(first[1].front()), 24), nullptr);
    EXPECT_EQ(atlas.stats().rasterized, rasterized + 1) << "an evicted glyph is rasterized again when asked for";

    // Frames without a refusal evict nothing.
    for (int frame = 0; frame < 5; ++frame) atlas.BeginFrame();
    EXPECT_EQ(atlas.epoch(), 2u);
}

TEST_F(GlyphAtlasTest, SpacesAndImagesLargerThanAPageTakeNoRoom) {
    GlyphAtlas atlas({.pageSize = 32});
    const AtlasGlyph* space = atlas.Find(*font, Glyph(U' '), 40);
    // A glyph without ink still gets a record, with zero width. Null is kept for a refusal, so a
    // caller can tell "nothing to draw" from "no room".
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->width, 0);
    const AtlasGlyph* huge = atlas.Find(*font, Glyph(U'W'), 200);
    // At size 200 the letter cannot fit on a page of 32, and evicting would not help. It is
    // therefore stored as an empty image and counted as oversized, not reported as a refusal.
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->width, 0);
    EXPECT_EQ(atlas.stats().oversized, 1u);
    EXPECT_EQ(atlas.Find(*font, Glyph(U'W'), 200), huge) << "asked once, not rasterized again";
    // The space and the large letter each count as rasterized once, though neither takes room. No
    // page exists yet, since pages are added when an image needs one.
    EXPECT_EQ(atlas.stats().rasterized, 2u);
    EXPECT_EQ(atlas.pageCount(), 0);
}

}  // namespace
}  // namespace engine
