/*
 * Runs one scene frame by frame and derives the run's real time from a frame count. Each frame
 * settles the time span, sets the driven clock, ticks the scene and only then counts the frame, so
 * the scene sees the time at the frame's start. Without a scene, frames still advance the time.
 */
#include "engine/core/session.h"

#include <cmath>

#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "platform/clock/clock.h"
#include "platform/log/log.h"
#include "platform/loop/main_loop_queue.h"

namespace engine {

void Session::SetSlot(std::type_index type, void* observer) {
    for (auto& [t, o] : observers_) {
        if (t == type) {
            o = observer;
            return;
        }
    }
    if (observer) observers_.emplace_back(type, observer);
}

void* Session::FindSlot(std::type_index type) const {
    for (const auto& [t, o] : observers_)
        if (t == type) return o;
    return nullptr;
}

void Session::Run(Scene& scene, platform::MainLoopQueue* mainLoop) {
    if (&scene.session() != this) {
        platform::Log::Error("Session: asked to run a scene of another session; it runs its own");
        return;
    }
    scene_ = &scene;
    if (mainLoop) {
        scene.onFrameStart = [mainLoop] { mainLoop->Drain(); };
    } else {
        scene.onFrameStart = nullptr;
    }
}

void Session::DriveClock(platform::ManualClock* clock, std::int64_t startTicks) {
    clock_ = clock;
    startTicks_ = startTicks;
    SyncClock();
}

void Session::SyncClock() {
    if (clock_) clock_->Set(startTicks_ + std::llround(time() * static_cast<double>(platform::kTicksPerSecond)));
}

void Session::Frame(float dt) {
    const double step = static_cast<double>(dt);
    // time() must be read before the span fields change. After 3 frames of 0.5, a step of 0.25
    // opens a span at 1.5 from frame 3, and one frame later time() gives 1.75.
    if (step != spanDt_) {
        spanStart_ = time();
        spanFirstFrame_ = frame_;
        spanDt_ = step;
    }
    SyncClock();
    if (scene_) scene_->Tick(dt);
    ++frame_;
}

bool Session::quitRequested() const { return Application::quitRequested(); }

void Session::Quit() {
    if (quitDone_) return;
    // Set before the hooks run, so a call made from inside one returns at once.
    quitDone_ = true;
    SyncClock();
    if (scene_) scene_->Quit();
}

}  // namespace engine
