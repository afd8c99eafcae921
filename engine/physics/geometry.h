// Geometric queries of the physics: ray casts, overlaps and swept spheres on world-space shapes.
//
// Pure functions, no state. Every query is exact up to float rounding unless its comment says
// otherwise. Degenerate shapes are valid inputs and never produce NaN: a capsule with a == b is a
// sphere, a box with zero half extents is a rectangle, a segment or a point, a zero radius is a
// segment or a point. Negative radii and half extents are read as their magnitude (radius 0 for a
// negative radius); a rotation that is not unit length is normalized (identity if it is zero).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <optional>
#include <variant>

namespace engine {

struct SphereShape {
    glm::vec3 center{0.0f};
    float radius = 0.0f;
};

// Oriented box: halfExtents along the box's own axes, turned by rotation about center.
struct BoxShape {
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Every point within radius of the segment a-b.
struct CapsuleShape {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float radius = 0.0f;
};

using Shape = std::variant<SphereShape, BoxShape, CapsuleShape>;

struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};  // unit; a longer or shorter one is normalized
};

// Distance along the ray to the first point of the shape's surface, 0 if the origin is inside or on
// it, nothing if that point lies beyond maxDistance (a negative maxDistance is read as 0). A zero
// direction only tests whether the origin is inside.
std::optional<float> Raycast(const Ray& ray, const Shape& shape, float maxDistance);

// True when the shapes share at least one point (touching counts). Exact for every pair except
// box/box, which is a separating-axis test with a slack of about 1e-6 of the boxes' size so that
// parallel edges never divide by zero: boxes that far apart may be reported as touching.
bool Overlap(const Shape& a, const Shape& b);

// Earliest fraction t in [0, 1] at which the sphere moving from s.center to s.center + delta
// touches target, 0 if it touches at the start, nothing if it never does within the step. The
// whole path is tested, so a thin target cannot be stepped over. Exact for every target kind,
// box edges and corners included (the box is rounded by the radius, not merely grown). A zero
// delta is an overlap test.
std::optional<float> SweepSphere(const SphereShape& s, glm::vec3 delta, const Shape& target);

}  // namespace engine
