// A load of one asset off the main loop, as a resource request: a worker thread runs the cache's
// loader for the type into a value of the request's own (the cache is not touched, so the main
// loop keeps using it), while the main loop polls isDone() and progress() a frame at a time.
//
//   auto request = LoadAsync<Texture>(cache, "art/skins/07_ice/frame.svg");
//   while (!request->isDone()) co_await NextFrame();
//   if (const Texture* t = request->asset()) ...; else Log(request->error());
//
// A settled request (the headless runs, the tests) still loads on the worker, but reports done
// from its second poll on, waiting for the worker there if need be: the same frames see the same
// answers, so a run's trace repeats byte for byte.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "engine/assets/asset_cache.h"

namespace engine {

template <class T>
class AssetRequest {
public:
    // The worker holds its own loader: the request may outlive the cache it came from.
    AssetRequest(const AssetCache& cache, std::string path, bool settled)
        : path_(std::move(path)), settled_(settled), loader_(cache.DetachedLoader<T>(path_)) {
        worker_ = std::thread([this] {
            if (loader_) ok_ = loader_(value_, error_);
            else error_ = "no loader is registered for the asset's type";
            done_.store(true, std::memory_order_release);
        });
    }
    // Waits for the worker: a request dropped mid-load never outlives what it reads.
    ~AssetRequest() {
        if (worker_.joinable()) worker_.join();
    }
    AssetRequest(const AssetRequest&) = delete;
    AssetRequest& operator=(const AssetRequest&) = delete;

    // Main loop only.
    bool isDone() {
        if (settled_) {
            if (polls_++ == 0) return false;
            if (worker_.joinable()) worker_.join();
            seenDone_ = true;
        } else {
            seenDone_ = done_.load(std::memory_order_acquire);
        }
        return seenDone_;
    }
    // 0 while loading, 1 once done (a loader reports no steps between). A settled request says
    // only what its polls have said, however soon its worker ends.
    float progress() const { return Finished() ? 1.0f : 0.0f; }
    // Once done: the loaded value, or null with error() saying why.
    const T* asset() const { return Finished() && ok_ ? &value_ : nullptr; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // The value itself, to keep once done (the request may then go).
    T Take() { return std::move(value_); }

private:
    bool Finished() const { return settled_ ? seenDone_ : done_.load(std::memory_order_acquire); }

    std::string path_;
    bool settled_;
    int polls_ = 0;
    bool seenDone_ = false;
    std::function<bool(T&, std::string&)> loader_;
    T value_{};
    bool ok_ = false;
    std::string error_;
    std::atomic<bool> done_{false};
    std::thread worker_;  // last: it starts once everything it writes exists
};

template <class T>
std::unique_ptr<AssetRequest<T>> LoadAsync(const AssetCache& cache, std::string path, bool settled = false) {
    return std::make_unique<AssetRequest<T>>(cache, std::move(path), settled);
}

}  // namespace engine
