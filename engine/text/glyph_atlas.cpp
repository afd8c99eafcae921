/*
 * Packs glyph images into fixed-size pages and remembers where each one sits. Find looks up a key
 * made of font, glyph, size and outline; on a miss it rasterizes, takes a cell through Place,
 * copies the pixels and widens the page's dirty rectangle, which TakeUpload later empties. Cells
 * are never freed singly: when Place finds no room, Find returns null and sets a flag, and the
 * next BeginFrame clears one whole page and raises the epoch.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/text/font.h"

namespace engine {

namespace {

// font id 16 bits | glyph 24 | size 9 | outline 6
std::uint64_t KeyOf(std::uint32_t font, std::uint32_t glyph, int size, int outline) {
    // Clamped sizes up to 256 and outlines up to 32 fit their fields, so they cannot spill into
    // each other: size 20 with outline 2 gives 20 * 64 + 2 = 1282 in the low 15 bits.
    return (std::uint64_t{font & 0xFFFF} << 39) | (std::uint64_t{glyph & 0xFFFFFF} << 15) |
           (static_cast<std::uint64_t>(size & 0x1FF) << 6) | static_cast<std::uint64_t>(outline & 0x3F);
}

// An empty side is ignored, or a clean page's zero rectangle would stretch the result to the
// page's corner.
AtlasRect Union(const AtlasRect& a, const AtlasRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

int GlyphAtlas::BucketSize(float pixelSize) {
    // Written as a negated test so that NaN gives 0 too.
    if (!(pixelSize > 0.0f)) return 0;
    const float size = std::min(pixelSize, static_cast<float>(MAX_PIXEL_SIZE));
    // The limits lie where the finer step would round past its last bucket: 32.4 gives 32, 33
    // gives 17 * 2 = 34, 100 gives 25 * 4 = 100.
    const int step = size < 32.5f ? 1 : size < 65.0f ? 2 : size < 130.0f ? 4 : 8;
    const int bucket = static_cast<int>(std::lround(size / static_cast<float>(step))) * step;
    return std::clamp(bucket, 1, MAX_PIXEL_SIZE);
}

int GlyphAtlas::OutlineBucket(float pixels) {
    if (!(pixels > 0.0f)) return 0;
    return std::clamp(static_cast<int>(std::lround(std::min(pixels, 1e4f))), 1, MAX_OUTLINE_PIXELS);
}

GlyphAtlas::GlyphAtlas(const GlyphAtlasDesc& desc) : desc_(desc) {
    desc_.pageSize = std::clamp(desc_.pageSize, 16, 4096);
    desc_.maxPages = std::clamp(desc_.maxPages, 1, 64);
    desc_.padding = std::clamp(desc_.padding, 0, 8);
    pages_.reserve(static_cast<std::size_t>(desc_.maxPages));
}

const std::uint8_t* GlyphAtlas::PagePixels(int page) const {
    return page >= 0 && page < pageCount() ? pages_[static_cast<std::size_t>(page)].pixels.data() : nullptr;
}

AtlasRect GlyphAtlas::DirtyRect(int page) const {
    return page >= 0 && page < pageCount() ? pages_[static_cast<std::size_t>(page)].dirty : AtlasRect{};
}

bool GlyphAtlas::TakeUpload(int page, AtlasUpload& out) {
    if (page < 0 || page >= pageCount()) return false;
    Page& p = pages_[static_cast<std::size_t>(page)];
    if (p.dirty.empty()) return false;
    const AtlasRect r = p.dirty;
    const auto width = static_cast<std::size_t>(r.width);
    // staging_ is reused, so the next upload overwrites this one. For a rectangle at 10, 20 on a
    // 1024 page the first row is read from 20 * 1024 + 10 = 20490.
    staging_.resize(width * static_cast<std::size_t>(r.height));
    for (int row = 0; row < r.height; ++row) {
        const std::size_t from = static_cast<std::size_t>(r.y + row) * static_cast<std::size_t>(desc_.pageSize) +
                                 static_cast<std::size_t>(r.x);
        std::memcpy(staging_.data() + static_cast<std::size_t>(row) * width, p.pixels.data() + from, width);
    }
    out = {page, r.x, r.y, r.width, r.height, staging_.data()};
    p.dirty = {};
    return true;
}

// Shelves are stacked from the top and filled left to right. The width is not checked for a new
// shelf, so callers must pass cells no larger than a page, as Find does.
bool GlyphAtlas::PlaceOnPage(Page& page, int width, int height, int& x, int& y) {
    const int size = desc_.pageSize;
    // The lowest shelf that takes the cell without wasting more than half its height; else a new
    // shelf; else any shelf it fits on.
    Shelf* best = nullptr;
    Shelf* loose = nullptr;
    for (Shelf& shelf : page.shelves) {
        if (shelf.height < height || shelf.x + width > size) continue;
        // A cell of height 20 takes a shelf of 20 to 30 here; one of 31 or more is only the last
        // resort.
        if (shelf.height <= height + height / 2) {
            if (!best || shelf.height < best->height) best = &shelf;
        } else if (!loose || shelf.height < loose->height) {
            loose = &shelf;
        }
    }
    if (!best && page.nextShelfY + height <= size) {
        // push_back may move the shelves, so best is set after it, and the older loose pointer is
        // not used once a shelf was added.
        page.shelves.push_back({page.nextShelfY, height, 0});
        page.nextShelfY += height;
        best = &page.shelves.back();
    }
    if (!best) best = loose;
    if (!best) return false;
    x = best->x;
    y = best->y;
    best->x += width;
    return true;
}

bool GlyphAtlas::Place(int width, int height, int& page, int& x, int& y) {
    for (int i = 0; i < pageCount(); ++i) {
        if (PlaceOnPage(pages_[static_cast<std::size_t>(i)], width, height, x, y)) {
            page = i;
            return true;
        }
    }
    if (pageCount() >= desc_.maxPages) return false;
    Page& fresh = pages_.emplace_back();
    const auto side = static_cast<std::size_t>(desc_.pageSize);
    fresh.pixels.assign(side * side, 0);
    fresh.shelves.reserve(64);
    page = pageCount() - 1;
    return PlaceOnPage(fresh, width, height, x, y);
}

const AtlasGlyph* GlyphAtlas::Find(Font& font, std::uint32_t glyph, int pixelSize, int outlinePixels) {
    pixelSize = std::clamp(pixelSize, 1, MAX_PIXEL_SIZE);
    outlinePixels = std::clamp(outlinePixels, 0, MAX_OUTLINE_PIXELS);
    const std::uint64_t key = KeyOf(font.id(), glyph, pixelSize, outlinePixels);
    if (const auto found = glyphs_.find(key); found != glyphs_.end()) {
        // An empty entry holds no texels and its page number is just the default, so it must not
        // keep page 0 looking used.
        if (found->second.width > 0) pages_[found->second.page].lastUsedFrame = frame_;
        return &found->second;
    }

    GlyphImage image;
    AtlasGlyph entry{.pixelSize = static_cast<std::uint16_t>(pixelSize),
                     .outline = static_cast<std::uint16_t>(outlinePixels)};
    // A face that cannot render a glyph gets an empty entry, so it is not asked again.
    if (!font.Rasterize(glyph, pixelSize, outlinePixels, image)) image = {};
    ++stats_.rasterized;
    if (image.width > 0 && image.height > 0) {
        const int pad = desc_.padding;
        const int cellWidth = image.width + 2 * pad, cellHeight = image.height + 2 * pad;
        if (cellWidth > desc_.pageSize || cellHeight > desc_.pageSize) {
            // Kept as an empty entry: it can never fit, and asking again would rasterize again.
            ++stats_.oversized;
            return &glyphs_.emplace(key, entry).first->second;
        }
        int page = 0, x = 0, y = 0;
        if (!Place(cellWidth, cellHeight, page, x, y)) {
            // Nothing is stored, so the same lookup is tried afresh once BeginFrame has made room.
            ++stats_.failed;
            failedThisFrame_ = true;
            return nullptr;
        }
        Page& p = pages_[static_cast<std::size_t>(page)];
        entry.page = static_cast<std::uint16_t>(page);
        entry.x = static_cast<std::uint16_t>(x + pad);
        entry.y = static_cast<std::uint16_t>(y + pad);
        entry.width = static_cast<std::uint16_t>(image.width);
        entry.height = static_cast<std::uint16_t>(image.height);
        for (int row = 0; row < image.height; ++row) {
            std::memcpy(p.pixels.data() + static_cast<std::size_t>(entry.y + row) * static_cast<std::size_t>(desc_.pageSize) +
                            entry.x,
                        image.pixels + static_cast<std::ptrdiff_t>(row) * image.pitch, static_cast<std::size_t>(image.width));
        }
        p.dirty = Union(p.dirty, {entry.x, entry.y, entry.width, entry.height});
        p.lastUsedFrame = frame_;
    }
    entry.left = static_cast<std::int16_t>(std::clamp(image.left, -32768, 32767));
    entry.top = static_cast<std::int16_t>(std::clamp(image.top, -32768, 32767));
    // Map nodes do not move on a rehash, so the returned pointer survives later insertions.
    return &glyphs_.emplace(key, entry).first->second;
}

void GlyphAtlas::ClearPage(int page) {
    Page& p = pages_[static_cast<std::size_t>(page)];
    std::fill(p.pixels.begin(), p.pixels.end(), std::uint8_t{0});
    p.shelves.clear();
    p.nextShelfY = 0;
    // The whole page is dirty, so the next upload also wipes old images from the texture, not just
    // the spots that get new ones.
    p.dirty = {0, 0, desc_.pageSize, desc_.pageSize};
    std::erase_if(glyphs_, [&](const auto& item) { return item.second.width > 0 && item.second.page == page; });
    ++stats_.evictions;
    ++epoch_;
}

void GlyphAtlas::BeginFrame() {
    if (failedThisFrame_ && !pages_.empty()) {
        int oldest = 0;
        for (int i = 1; i < pageCount(); ++i) {
            // Only Find marks a page as used, so one drawn from kept quads without lookups ages;
            // on a tie the lowest index is cleared.
            if (pages_[static_cast<std::size_t>(i)].lastUsedFrame < pages_[static_cast<std::size_t>(oldest)].lastUsedFrame)
                oldest = i;
        }
        ClearPage(oldest);
    }
    failedThisFrame_ = false;
    ++frame_;
}

}  // namespace engine
