// Glyph images packed on demand into single-channel (R8) pages, for the Text pipeline. It knows
// no device: the renderer creates one R8 texture per page (zeros) and uploads each page's dirty
// rectangle through RenderDevice::UpdateTexture. Main loop only.
//
// A frame, as the renderer drives it:
//   atlas.BeginFrame();                     // the only moment glyphs are ever evicted
//   ... lay out the texts that changed, or whose atlasEpoch is not atlas.epoch() ...
//   for (int p = 0; p < atlas.pageCount(); ++p)
//       if (AtlasUpload up; atlas.TakeUpload(p, up)) device.UpdateTexture(page[p], up.x, up.y, up.width, up.height, up.pixels);
//   ... draw ...
// Nothing is evicted during a frame, so every quad laid out since the last epoch change stays
// valid until the next BeginFrame. When every page is full a lookup fails (the glyph is left
// out and counted); the next BeginFrame then clears the page used least recently and moves the
// epoch on, so the texts that the renderer lays out again find room.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class Font;

struct GlyphAtlasDesc {
    int pageSize = 1024;  // texels on a side
    int maxPages = 4;
    int padding = 1;      // empty texels around each image, so filtering never reaches a neighbour
};

// Where one glyph image sits. Rows top to bottom; x, y is the image's top-left texel.
struct AtlasGlyph {
    std::uint16_t page = 0;
    std::uint16_t x = 0, y = 0;
    std::uint16_t width = 0, height = 0;  // 0: nothing to draw (a space)
    std::int16_t left = 0, top = 0;       // bearing in raster pixels (see GlyphImage)
    std::uint16_t pixelSize = 0;          // the size it was rasterized at
    std::uint16_t outline = 0;            // stroke radius in raster pixels; 0: the glyph itself
};

struct AtlasRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const AtlasRect&) const = default;
};

// A page's changed texels, tightly packed as UpdateTexture takes them; valid until the next
// call on the atlas.
struct AtlasUpload {
    int page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    const std::uint8_t* pixels = nullptr;
};

struct AtlasStats {
    std::uint64_t rasterized = 0;  // images made (cache misses)
    std::uint64_t failed = 0;      // lookups refused because every page was full
    std::uint64_t evictions = 0;   // pages cleared
    std::uint64_t oversized = 0;   // images larger than a page, never stored
};

class GlyphAtlas {
public:
    static constexpr int MAX_PIXEL_SIZE = 256;  // larger text is drawn from images of this size
    static constexpr int MAX_OUTLINE_PIXELS = 32;

    // The size glyphs for text at pixelSize are rasterized at: whole pixels up to 32, then steps
    // of 2, 4 and 8, so a shrinking or animated size fills the atlas with a few sizes, not with
    // every fraction (no bucket is more than about 3% away from the size it serves).
    static int BucketSize(float pixelSize);
    // The stroke radius, in whole raster pixels, of an outline this many pixels wide; 0: none.
    static int OutlineBucket(float pixels);

    explicit GlyphAtlas(const GlyphAtlasDesc& desc = {});

    // The glyph's image at pixelSize (a bucket size; see BucketSize), or its outline image when
    // outlinePixels > 0, rasterized on the first request. Null when every page is full this
    // frame; an image larger than a page is kept empty (width 0). The pointer stays valid until
    // the next BeginFrame that changes the epoch.
    const AtlasGlyph* Find(Font& font, std::uint32_t glyph, int pixelSize, int outlinePixels = 0);

    // Starts a frame; clears the page used least recently if a lookup failed in the last one.
    void BeginFrame();
    // Moves on each time glyphs are evicted: quads laid out at an older epoch are stale.
    std::uint32_t epoch() const { return epoch_; }

    int pageSize() const { return desc_.pageSize; }
    int maxPages() const { return desc_.maxPages; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // pageSize × pageSize coverage bytes, rows top to bottom.
    const std::uint8_t* PagePixels(int page) const;
    // What changed on a page since its last upload.
    AtlasRect DirtyRect(int page) const;
    // Hands the page's dirty rectangle over for upload and marks the page clean. False when
    // nothing changed.
    bool TakeUpload(int page, AtlasUpload& out);

    int glyphCount() const { return static_cast<int>(glyphs_.size()); }
    const AtlasStats& stats() const { return stats_; }

private:
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct Page {
        std::vector<std::uint8_t> pixels;
        std::vector<Shelf> shelves;
        int nextShelfY = 0;
        AtlasRect dirty;
        std::uint64_t lastUsedFrame = 0;
    };

    bool Place(int width, int height, int& page, int& x, int& y);
    bool PlaceOnPage(Page& page, int width, int height, int& x, int& y);
    void ClearPage(int page);

    GlyphAtlasDesc desc_;
    std::vector<Page> pages_;
    std::unordered_map<std::uint64_t, AtlasGlyph> glyphs_;
    std::vector<std::uint8_t> staging_;
    std::uint64_t frame_ = 1;
    std::uint32_t epoch_ = 0;
    bool failedThisFrame_ = false;
    AtlasStats stats_;
};

}  // namespace engine
