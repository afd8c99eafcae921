// Work handed to the main loop from anywhere (service callbacks, worker threads), run in
// posting order when the loop drains the queue once per frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class MainLoopQueue {
public:
    void Post(std::function<void()> work);
    // Runs what was posted before the call; work posted while draining waits for the next drain.
    void Drain();
    bool Empty() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
    std::vector<std::function<void()>> running_;
};

}  // namespace platform
