// One run of the game: the frame loop that the window and the headless game both drive (the
// clock, the main-loop queue, the scene's Tick, the quit steps), and what would otherwise be
// process-wide state: the screen, the cameras and the observers the app installs.
#pragma once

#include <cstdint>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace platform {
class MainLoopQueue;
class ManualClock;
}  // namespace platform

namespace engine {

class Scene;

// Main loop only. A scene made without a session has one of its own, so an engine test needs no
// set-up; the app makes one session and builds its scene on it.
class Session {
public:
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }
    CameraRegistry& cameras() { return cameras_; }

    // Observers by type, one of each (the trace's sinks): what the app or a test installs is
    // gone with the session, so nothing needs to be put back afterwards. Null clears.
    template <class T>
    void SetObserver(T* observer) {
        SetSlot(std::type_index(typeid(T)), observer);
    }
    template <class T>
    T* observer() const {
        return static_cast<T*>(FindSlot(std::type_index(typeid(T))));
    }

    // The scene the loop runs; its frame-start phase drains `mainLoop` (when given), so work
    // posted from other threads runs at the start of the next frame.
    void Run(Scene& scene, platform::MainLoopQueue* mainLoop = nullptr);
    // A headless run's wall clock: set to startTicks + time() before every frame and before the
    // quit steps, so the same frames read the same dates.
    void DriveClock(platform::ManualClock* clock, std::int64_t startTicks);

    // One frame of dt real seconds: the clock, then the scene's Tick.
    void Frame(float dt);
    // Frames run so far, which is the number of the next one, and the real seconds at its start.
    // At a fixed frame time the time is exactly frame × dt (no sum of rounded steps).
    std::uint64_t frame() const { return frame_; }
    double time() const { return spanStart_ + static_cast<double>(frame_ - spanFirstFrame_) * spanDt_; }

    bool quitRequested() const;
    // The quit steps, once: every awakened component's OnApplicationQuit (the profile is flushed
    // and the gift's seconds written), after the clock is set to the time the run ends at.
    void Quit();
    bool quitDone() const { return quitDone_; }

private:
    void SetSlot(std::type_index type, void* observer);
    void* FindSlot(std::type_index type) const;
    void SyncClock();

    Screen screen_;
    CameraRegistry cameras_;
    std::vector<std::pair<std::type_index, void*>> observers_;
    Scene* scene_ = nullptr;
    platform::ManualClock* clock_ = nullptr;
    std::int64_t startTicks_ = 0;
    std::uint64_t frame_ = 0;
    // The frame time is taken as fixed from spanFirstFrame_ on until it changes.
    double spanStart_ = 0.0;
    std::uint64_t spanFirstFrame_ = 0;
    double spanDt_ = 0.0;
    bool quitDone_ = false;
};

}  // namespace engine
