// Interpolation as the game's motions use it: t clamped to [0, 1], exact at both ends, so a
// motion whose clock reaches 1 lands exactly on its end point.
#pragma once

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

namespace engine {

// a at t ≤ 0, b at t ≥ 1 (bit for bit), a + (b − a) × t in between.
inline float Lerp(float a, float b, float t) { return std::lerp(a, b, std::clamp(t, 0.0f, 1.0f)); }

// Per coordinate, as Lerp above.
inline glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

}  // namespace engine
