#include "engine/animation/smooth_damp.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float MIN_SMOOTH_TIME = 0.0001f;

// A cheap stand-in for e^-x, good for the x = omega * deltaTime of ordinary frames and still
// positive and below 1 for long ones.
float DecayFactor(float x) {
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

}  // namespace

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // Also catches a NaN deltaTime; the overshoot fix below would divide by it.
    if (!(deltaTime > 0.0f)) return current;

    smoothTime = std::max(MIN_SMOOTH_TIME, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = DecayFactor(omega * deltaTime);

    const float originalTarget = target;
    // Capping the distance we spring across caps the speed: the steady lag behind a moving
    // point is speed * smoothTime.
    const float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
    const float change = std::clamp(current - target, -maxChange, maxChange);
    target = current - change;

    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;

    // Passed means the step crossed from one side of the target to the other; starting on the
    // target is not passing it, whichever way the velocity points.
    const float ahead = originalTarget - current;
    const float beyond = output - originalTarget;
    if ((ahead > 0.0f && beyond > 0.0f) || (ahead < 0.0f && beyond < 0.0f)) {
        output = originalTarget;
        velocity = 0.0f;  // (output - originalTarget) / deltaTime, which is now 0
    }
    return output;
}

glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime) {
    if (!(deltaTime > 0.0f)) return current;

    smoothTime = std::max(MIN_SMOOTH_TIME, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float decay = DecayFactor(omega * deltaTime);

    const glm::vec3 originalTarget = target;
    const float maxChange = std::max(0.0f, maxSpeed) * smoothTime;
    glm::vec3 change = current - target;
    const float lengthSquared = glm::dot(change, change);
    if (lengthSquared > maxChange * maxChange) {
        change = change / std::sqrt(lengthSquared) * maxChange;
    }
    target = current - change;

    const glm::vec3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    glm::vec3 output = target + (change + temp) * decay;

    if (glm::dot(originalTarget - current, output - originalTarget) > 0.0f) {
        output = originalTarget;
        velocity = glm::vec3(0.0f);
    }
    return output;
}

}  // namespace engine
