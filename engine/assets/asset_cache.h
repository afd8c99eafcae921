// One cache for everything the game reads by path under assets/: textures, fonts, sound clips,
// shaders, animation data, text. The app registers one loader per type; an asset is loaded on
// its first request and shared by every later one; a failed load stays in the cache as a state
// with its reason, so a caller reads it rather than being thrown at.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/files/files.h"

namespace engine {

enum class AssetState : std::uint8_t {
    Loaded,
    Failed,  // error() says why: no loader for the type, a missing or unreadable file, bad content
};

class AssetBase {
public:
    virtual ~AssetBase() = default;
    const std::string& path() const { return path_; }
    AssetState state() const { return state_; }
    bool ok() const { return state_ == AssetState::Loaded; }
    const std::string& error() const { return error_; }

protected:
    friend class AssetCache;
    std::string path_;
    AssetState state_ = AssetState::Failed;
    std::string error_;
};

// Owned by the cache, at a stable address for the cache's life.
template <class T>
class Asset final : public AssetBase {
public:
    // Null when the load failed.
    const T* get() const { return ok() ? &value_ : nullptr; }

private:
    friend class AssetCache;
    T value_{};
};

// What a loader reads from: its path and the resources under assets/ (which refuse a path that
// climbs out of the folder).
struct AssetSource {
    const platform::Resources& resources;
    std::string_view path;

    std::optional<std::string> ReadText() const;
    std::optional<std::vector<std::uint8_t>> ReadBytes() const;
};

class AssetCache {
public:
    // Fills `out`; on failure returns false with one sentence in `error`.
    template <class T>
    using Loader = std::function<bool(const AssetSource& source, T& out, std::string& error)>;

    explicit AssetCache(const platform::Resources& resources) : resources_(resources) {}
    AssetCache(const AssetCache&) = delete;
    AssetCache& operator=(const AssetCache&) = delete;

    // Replaces the type's loader; assets already loaded keep what the earlier one made.
    template <class T>
    void RegisterLoader(Loader<T> loader) {
        loaders_[std::type_index(typeid(T))] = [loader = std::move(loader)](const AssetSource& source, void* out,
                                                                             std::string& error) {
            return loader(source, *static_cast<T*>(out), error);
        };
    }
    template <class T>
    bool HasLoader() const {
        return loaders_.count(std::type_index(typeid(T))) != 0;
    }

    // The asset of that type at that path, loaded now if this is its first request.
    template <class T>
    const Asset<T>& GetResource(std::string_view path) {
        const Key key{std::type_index(typeid(T)), std::string(path)};
        auto it = entries_.find(key);
        if (it != entries_.end()) return static_cast<const Asset<T>&>(*it->second);
        auto asset = std::make_unique<Asset<T>>();
        Asset<T>& ref = *asset;
        Load(key, ref, &ref.value_, typeid(T).name());
        entries_.emplace(key, std::move(asset));
        return ref;
    }

    // Loads every asset of the type that loaded before again, in place (its address stays, so
    // whatever holds it sees the new value): a window's pictures drawn again at a new size.
    // `adjust`, when given, sees the old value beside the new one before it is replaced. An
    // asset that fails this time keeps its old value; returns how many did.
    template <class T>
    int Reload(const std::function<void(const T& before, T& after)>& adjust = nullptr) {
        auto loader = loaders_.find(std::type_index(typeid(T)));
        if (loader == loaders_.end()) return 0;
        int failed = 0;
        for (auto& [key, base] : entries_) {
            if (key.first != std::type_index(typeid(T)) || !base->ok()) continue;
            auto& asset = static_cast<Asset<T>&>(*base);
            T fresh{};
            std::string error;
            if (!loader->second(AssetSource{resources_, key.second}, &fresh, error)) {
                ++failed;
                continue;
            }
            if (adjust) adjust(asset.value_, fresh);
            asset.value_ = std::move(fresh);
        }
        return failed;
    }

    // The type's loader for that path, bound to copies of what it reads (the loader and the
    // resources' root), so that it runs on any thread and outlives the cache: an asset wanted
    // once and off the main loop (a skin's texture). Null when the type has no loader.
    template <class T>
    std::function<bool(T& out, std::string& error)> DetachedLoader(std::string path) const {
        auto it = loaders_.find(std::type_index(typeid(T)));
        if (it == loaders_.end()) return {};
        return [loader = it->second, resources = resources_, path = std::move(path)](T& out, std::string& error) {
            if (!platform::Resources::IsInside(path)) {
                error = "the path leaves the assets folder";
                return false;
            }
            const bool loaded = loader(AssetSource{resources, path}, &out, error);
            if (!loaded && error.empty()) error = "the loader gave no reason";
            return loaded;
        };
    }

    // Every failed load so far, in the order they were asked for (the app's start-up check).
    const std::vector<const AssetBase*>& failures() const { return failures_; }
    std::size_t size() const { return entries_.size(); }
    const platform::Resources& resources() const { return resources_; }

private:
    using Key = std::pair<std::type_index, std::string>;
    using ErasedLoader = std::function<bool(const AssetSource&, void*, std::string&)>;

    void Load(const Key& key, AssetBase& asset, void* value, const char* typeName);

    const platform::Resources& resources_;
    std::map<std::type_index, ErasedLoader> loaders_;
    std::map<Key, std::unique_ptr<AssetBase>> entries_;
    std::vector<const AssetBase*> failures_;
};

}  // namespace engine
