// Critically damped approach to a target, one frame at a time: cameras and followers that ease in
// without springing past.
#pragma once

#include <glm/glm.hpp>
#include <limits>

namespace engine {

inline constexpr float SMOOTH_DAMP_NO_MAX_SPEED = std::numeric_limits<float>::infinity();

// Moves current towards target and returns the new value; velocity is the caller's state and must
// be kept between calls (start it at 0). smoothTime is roughly the time to close most of the gap
// (about 3.3 * smoothTime to come within 1%); it is floored at 0.0001 s. maxSpeed caps the speed of
// approach (negative counts as 0). A step that would pass the target ends on it with zero velocity.
// deltaTime <= 0 (a paused frame) returns current unchanged and leaves velocity alone.
float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                 float maxSpeed, float deltaTime);

// The same, with maxSpeed limiting the length of the velocity and "past the target" meaning the
// step ended beyond the plane through the target facing the way we came.
glm::vec3 SmoothDamp(glm::vec3 current, glm::vec3 target, glm::vec3& velocity, float smoothTime,
                     float maxSpeed, float deltaTime);

}  // namespace engine
