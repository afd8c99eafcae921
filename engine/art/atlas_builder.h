// Packs pictures into one atlas page with 2 pixels of padding around each that repeat the
// picture's edge pixels, so linear filtering at a sprite's border never reads a neighbour.
// SVG sources added to the builder are rasterized when it builds, on as many threads as asked.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/art/svg_rasterizer.h"

namespace engine {

// One picture's place in the page, in pixels from the top-left, padding excluded.
struct AtlasEntry {
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The page's pixels (premultiplied RGBA8, see RasterImage) and where each picture sits.
struct AtlasPage {
    RasterImage image;
    std::vector<AtlasEntry> entries;

    const AtlasEntry* Find(std::string_view name) const;
    // Texture coordinates of an entry: uv (0, 0) is the page's top-left texel corner.
    void Uv(const AtlasEntry& e, float* u0, float* v0, float* u1, float* v1) const;
};

// A 64-bit FNV-1a hash built up from pieces; the cache names files after it.
class ArtKey {
public:
    ArtKey& Add(std::string_view bytes);
    ArtKey& Add(std::int64_t value);
    std::uint64_t value() const { return hash_; }
    std::string Hex() const;

private:
    std::uint64_t hash_ = 14695981039346656037ull;
};

class AtlasBuilder {
public:
    static constexpr int PADDING = 2;

    explicit AtlasBuilder(int maxSide = 4096) : maxSide_(maxSide) {}

    // A picture rasterized from svg at width × height when the page is built.
    void AddSvg(std::string name, std::string svg, int width, int height);
    // A picture already rasterized.
    void AddImage(std::string name, RasterImage image);

    std::size_t size() const { return items_.size(); }

    // Names every source, size and the rasterizer version in the order added: a different
    // source, size or librsvg gives a different key.
    std::uint64_t Key() const;

    // Rasterizes the SVG sources and packs everything into one page, as square and small as fits
    // into maxSide × maxSide (its sides need not be powers of two). Large pictures are rendered in
    // bands of rows, shared among `threads` workers (the calling thread is one of them); the page
    // is the same for any number of threads. A source that cannot be rendered is packed as
    // FallbackImage and named in errors ("name: reason"); the build still succeeds. Returns
    // false, with an empty page and the reason in errors, only when the pictures do not fit.
    bool Build(AtlasPage* page, std::vector<std::string>* errors = nullptr, int threads = 1) const;

private:
    struct Item {
        std::string name;
        bool fromSvg = false;  // else added as an image
        std::string svg;
        int width = 0;
        int height = 0;
        RasterImage image;
    };
    std::vector<Item> items_;
    int maxSide_;
};

// Packs rasterized pictures (names and images in the same order) into one page; false when they
// do not fit into maxSide × maxSide. Exposed for tests and tools; AtlasBuilder::Build uses it.
bool PackAtlas(const std::vector<std::string>& names, const std::vector<const RasterImage*>& images, int maxSide,
               AtlasPage* page, std::string* error = nullptr);

}  // namespace engine
