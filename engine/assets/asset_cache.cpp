/*
 * Turns a first request into an asset's final state: a registered loader fills the value, or the
 * asset keeps a sentence saying why it could not.
 */
#include "engine/assets/asset_cache.h"

#include "platform/files/files.h"

namespace engine {

std::optional<std::string> AssetSource::ReadText() const { return resources.LoadText(path); }

std::optional<std::vector<std::uint8_t>> AssetSource::ReadBytes() const { return resources.LoadBytes(path); }

void AssetCache::Load(const Key& key, AssetBase& asset, void* value, const char* typeName) {
    asset.path_ = key.second;
    auto loader = loaders_.find(key.first);
    std::string error;
    bool loaded = false;
    if (loader == loaders_.end()) {
        error = std::string("no loader is registered for assets of type ") + typeName;
    } else if (!platform::Resources::IsInside(key.second)) {
        // Checked before the loader runs, so no loader sees a path outside the folder.
        error = "the path leaves the assets folder";
    } else {
        loaded = loader->second(AssetSource{resources_, key.second}, value, error);
        if (!loaded && error.empty()) error = "the loader gave no reason";
    }
    asset.state_ = loaded ? AssetState::Loaded : AssetState::Failed;
    if (!loaded) {
        asset.error_ = std::move(error);
        // The pointer stays good because GetResource then stores failed assets too.
        failures_.push_back(&asset);
    }
}

}  // namespace engine
