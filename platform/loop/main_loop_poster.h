// Posts answers to the main loop on behalf of a service that may be destroyed first: work
// still queued when the poster goes is dropped, so no callback reaches a service (or a game)
// that has gone. Post from the main loop only; for other threads see ads/interstitial.h.
#pragma once

#include <functional>
#include <memory>

#include "platform/loop/main_loop_queue.h"

namespace platform {

class MainLoopPoster {
public:
    explicit MainLoopPoster(MainLoopQueue& queue) : queue_(queue), alive_(std::make_shared<bool>(true)) {}
    MainLoopPoster(const MainLoopPoster&) = delete;
    MainLoopPoster& operator=(const MainLoopPoster&) = delete;

    void Post(std::function<void()> work) {
        queue_.Post([alive = std::weak_ptr<bool>(alive_), work = std::move(work)] {
            if (alive.lock()) work();
        });
    }
    MainLoopQueue& queue() const { return queue_; }

private:
    MainLoopQueue& queue_;
    std::shared_ptr<bool> alive_;
};

}  // namespace platform
