// Game time as the frame loop keeps it. Game time is real time scaled by timeScale; a pause
// sets timeScale to 0 and every wait in game seconds stands still.
#pragma once

#include <cstdint>

namespace engine {

struct Time {
    double time = 0.0;             // game seconds since the scene started (fixedTime inside a physics step)
    double unscaledTime = 0.0;     // real seconds since the scene started
    double fixedTime = 0.0;        // game time of the latest physics step
    float deltaTime = 0.0f;        // game seconds of this frame (fixedDeltaTime inside a physics step)
    float unscaledDeltaTime = 0.0f;
    float timeScale = 1.0f;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a long frame runs at most this much game time
    std::uint64_t frameCount = 0;
    bool inFixedStep = false;
};

}  // namespace engine
