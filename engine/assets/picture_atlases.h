// A window's pictures: SVG sources rendered at the window's size into a few atlas pages (through
// the disk cache, so a second start skips librsvg), each page one texture, and a texture loader
// for the asset cache that hands out each picture as a view into its page. Drawn again at a new
// size in place, so every sprite that holds a picture keeps it.
//
//   engine::PictureAtlases art(resources, engine::ArtCache(engine::ArtCache::DefaultDirectory()));
//   if (!art.Build(groups, screenHeight / 1920.0, &error)) { print error; exit 1 }
//   cache.RegisterLoader<engine::Texture>(art.Loader(engine::RasterizingTextureLoader(scale)));
//   ... the scene uploads the pages as it loads its pictures; then art.ReleasePixels().
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/art/art_cache.h"
#include "engine/assets/asset_cache.h"
#include "engine/render/texture.h"

namespace platform {
class Resources;
}

namespace engine {

// Pictures packed into one page; the slot names the page's file in the disk cache.
struct PictureGroup {
    std::string slot;
    std::vector<std::string> paths;  // SVG sources under assets/
};

struct PicturePageReport {
    std::string slot;
    int pictures = 0;
    glm::ivec2 size{0};
    bool fromCache = false;
    double milliseconds = 0.0;
};

class PictureAtlases {
public:
    PictureAtlases(const platform::Resources& resources, ArtCache cache, int threads = 4)
        : resources_(resources), cache_(std::move(cache)), threads_(threads) {}
    PictureAtlases(const PictureAtlases&) = delete;
    PictureAtlases& operator=(const PictureAtlases&) = delete;

    // Renders (or reads from the disk cache) every group at its pictures' nominal size × scale.
    // A source that cannot be rendered shows a placeholder (logged by the cache). False, with
    // one sentence in *error, when a source cannot be read or a group does not fit one page.
    // Any thread when logNow is false: the cache's lines wait for FlushLog on the main loop.
    bool Build(std::span<const PictureGroup> groups, double scale, std::string* error, bool logNow = true);
    void FlushLog();
    // The same groups at another scale: the pages keep their addresses and their versions move
    // on; the asset cache's pictures follow through Reload (RescalePictures does both). On
    // failure the pages stay as they were.
    bool Rescale(double scale, std::string* error);
    // Rescale, then every picture in the asset cache loaded again: those of the pages as views of
    // their new places, the others through `fallback` (drawn for the new scale), which becomes
    // the cache's loader with the pages'.
    bool RescalePictures(AssetCache& cache, double scale, AssetCache::Loader<Texture> fallback, std::string* error);

    double scale() const { return scale_; }
    std::size_t pageCount() const { return pages_.size(); }
    const Texture& page(std::size_t i) const { return pages_[i].texture; }
    const std::vector<PicturePageReport>& reports() const { return reports_; }

    // The picture at that path as a view into its page (size, nominal size, page, uv); false
    // when no page holds it.
    bool Find(std::string_view path, Texture& out) const;
    // Views of the pages' pictures; any other path goes to `fallback` (pictures loaded on their
    // own, such as a skin's).
    AssetCache::Loader<Texture> Loader(AssetCache::Loader<Texture> fallback) const;

    // Lets go of the pages' pixels in memory once every renderer that draws them has uploaded
    // them (a device keeps its own copy); a rescale brings new ones.
    void ReleasePixels();
    // Bytes of page pixels held in memory now.
    std::size_t pixelBytes() const;

private:
    struct Entry {
        std::string path;
        std::size_t page = 0;
        glm::ivec2 size{0};
        glm::vec2 nominal{0.0f};
        glm::vec4 uv{0.0f};
    };
    struct Page {
        Texture texture;
    };
    struct Built {
        std::vector<AtlasPage> pages;
        std::vector<Entry> entries;
        std::vector<PicturePageReport> reports;
    };
    bool BuildAll(double scale, Built& out, std::string* error, bool logNow);
    bool Rescale(double scale, std::string* error, bool logNow);

    const platform::Resources& resources_;
    ArtCache cache_;
    int threads_;
    std::vector<PictureGroup> groups_;
    double scale_ = 0.0;
    std::deque<Page> pages_;  // stable addresses: pictures point at them
    std::vector<Entry> entries_;  // sorted by path
    std::vector<PicturePageReport> reports_;
    std::uint32_t generation_ = 0;
    std::vector<std::pair<bool, std::string>> pendingLog_;
};

}  // namespace engine
