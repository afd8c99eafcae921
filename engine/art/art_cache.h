// The disk cache of rendered pictures: an atlas page (or a single picture) stored under a key
// made from its sources, sizes and the rasterizer version, so later starts skip librsvg.
// The directory is $XDG_CACHE_HOME/tarvonix, or ~/.cache/tarvonix. A cache that cannot be read
// or written is never an error for the game: the pictures are rendered again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/art/atlas_builder.h"

namespace engine {

class ArtCache {
public:
    // An empty directory turns the cache off (every load misses, every store is skipped).
    explicit ArtCache(std::string directory) : dir_(std::move(directory)) {}

    // $XDG_CACHE_HOME/tarvonix when XDG_CACHE_HOME is an absolute path, else ~/.cache/tarvonix;
    // empty when neither can be found.
    static std::string DefaultDirectory();

    const std::string& directory() const { return dir_; }

    // The page stored for this slot and key; false on a miss, a damaged file or a foreign key.
    bool Load(std::string_view slot, std::uint64_t key, AtlasPage* page) const;
    // Stores the page atomically as "<slot>-<key>.art" (mode 0600, the directory 0700 and
    // created as needed) and removes older files of the same slot, so the cache holds one file
    // per slot. False with a reason when the file could not be written.
    bool Store(std::string_view slot, std::uint64_t key, const AtlasPage& page, std::string* error = nullptr) const;

    // Load, or Build and Store. A build's source failures and a failed store are logged as one
    // warning line each (platform log; call on the main loop); the page is usable either way.
    // False only when the pictures do not fit into one page (logged as an error).
    // With logNow false (a worker thread), the lines are kept in the outcome for the main loop.
    struct Outcome {
        bool fromCache = false;
        std::vector<std::string> errors;
        std::vector<std::pair<bool, std::string>> log;  // (an error rather than a warning, the line)
    };
    bool LoadOrBuild(std::string_view slot, const AtlasBuilder& builder, AtlasPage* page, int threads = 1,
                     Outcome* outcome = nullptr, bool logNow = true) const;

    std::string PathFor(std::string_view slot, std::uint64_t key) const;

private:
    std::string dir_;
};

// What the slot of one picture is called: file-name safe, from its asset path
// ("sprites/stone.svg" → "sprites_stone").
std::string CacheSlot(std::string_view assetPath);

}  // namespace engine
