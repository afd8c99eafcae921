// Ray casts, overlaps and swept spheres: every query is reduced to a point moving along a segment
// p + t*d, t in [0, tMax], entering a convex solid.
#include "engine/physics/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace engine {
namespace {

// Below these, a length or a direction component is treated as zero: it keeps divisions finite
// (no inf or NaN) and is far below any distance the game measures.
constexpr float TINY_SQUARED = 1e-24f;
constexpr float TINY_COMPONENT = 1e-12f;
// Added to every |cos| between the boxes' axes, so that when two edges are parallel (their cross
// product near zero) rounding cannot report a false separation; it makes the test that much
// generous, relative to the boxes' extents.
constexpr float SAT_SLACK = 1e-6f;

float Radius(float r) { return std::max(r, 0.0f); }

glm::quat UnitRotation(const glm::quat& q) {
    const float lengthSquared = glm::dot(q, q);
    if (!(lengthSquared > TINY_SQUARED)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q * (1.0f / std::sqrt(lengthSquared));
}

// A box as the queries use it: unit rotation, non-negative extents.
struct LocalBox {
    glm::vec3 center;
    glm::vec3 half;
    glm::quat rotation;
    glm::quat inverse;

    explicit LocalBox(const BoxShape& box)
        : center(box.center), half(glm::abs(box.halfExtents)), rotation(UnitRotation(box.rotation)),
          inverse(glm::conjugate(rotation)) {}

    glm::vec3 ToLocalPoint(glm::vec3 world) const { return inverse * (world - center); }
    glm::vec3 ToLocalVector(glm::vec3 world) const { return inverse * world; }
    glm::vec3 Axis(int i) const {
        glm::vec3 unit(0.0f);
        unit[i] = 1.0f;
        return rotation * unit;
    }
};

glm::vec3 ClosestPointOnSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 ab = b - a;
    const float lengthSquared = glm::dot(ab, ab);
    if (lengthSquared <= TINY_SQUARED) return a;
    const float t = std::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0f, 1.0f);
    return a + t * ab;
}

float SquaredDistanceToSegment(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
    const glm::vec3 offset = p - ClosestPointOnSegment(p, a, b);
    return glm::dot(offset, offset);
}

// Squared distance from p to the axis-aligned box [-half, half].
float SquaredDistanceToLocalBox(glm::vec3 p, glm::vec3 half) {
    const glm::vec3 offset = p - glm::clamp(p, -half, half);
    return glm::dot(offset, offset);
}

// Squared distance between segments p1-q1 and p2-q2, either of which may be a point. Near-parallel
// segments still get a valid pair of points: any parameter is clamped, then the other is re-solved.
float SquaredDistanceSegmentSegment(glm::vec3 p1, glm::vec3 q1, glm::vec3 p2, glm::vec3 q2) {
    const glm::vec3 d1 = q1 - p1;
    const glm::vec3 d2 = q2 - p2;
    const glm::vec3 r = p1 - p2;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= TINY_SQUARED && e <= TINY_SQUARED) {
        // both points
    } else if (a <= TINY_SQUARED) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= TINY_SQUARED) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denominator = a * e - b * b;
            s = denominator > 0.0f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    const glm::vec3 offset = (p1 + s * d1) - (p2 + t * d2);
    return glm::dot(offset, offset);
}

// --- point moving along p + t*d, t in [0, tMax]: first t inside the solid -----------------------

std::optional<float> CastSphere(glm::vec3 p, glm::vec3 d, float tMax, glm::vec3 center, float radius) {
    const glm::vec3 m = p - center;
    const float c = glm::dot(m, m) - radius * radius;
    if (c <= 0.0f) return 0.0f;
    const float a = glm::dot(d, d);
    const float b = glm::dot(m, d);
    if (a <= TINY_SQUARED || b >= 0.0f) return std::nullopt;  // standing still or moving away
    const float discriminant = b * b - a * c;
    if (discriminant < 0.0f) return std::nullopt;
    const float t = std::max((-b - std::sqrt(discriminant)) / a, 0.0f);
    if (t > tMax) return std::nullopt;
    return t;
}

// Slab test against the axis-aligned box [-half, half]; p and d in the box's frame.
std::optional<float> CastLocalBox(glm::vec3 p, glm::vec3 d, float tMax, glm::vec3 half) {
    float tEnter = 0.0f;
    float tExit = tMax;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) <= TINY_COMPONENT) {
            if (std::abs(p[i]) > half[i]) return std::nullopt;
            continue;
        }
        const float inverse = 1.0f / d[i];
        float t1 = (-half[i] - p[i]) * inverse;
        float t2 = (half[i] - p[i]) * inverse;
        if (t1 > t2) std::swap(t1, t2);
        tEnter = std::max(tEnter, t1);
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return std::nullopt;
    }
    return tEnter;
}

std::optional<float> CastCapsule(glm::vec3 p, glm::vec3 d, float tMax, glm::vec3 a, glm::vec3 b, float radius) {
    if (SquaredDistanceToSegment(p, a, b) <= radius * radius) return 0.0f;
    const glm::vec3 axis = b - a;
    const float axisSquared = glm::dot(axis, axis);
    if (axisSquared <= TINY_SQUARED) return CastSphere(p, d, tMax, a, radius);

    // The capsule is the finite cylinder and the two end spheres; the first entry into the union is
    // the earliest of the three. A flat end of the cylinder lies inside its end sphere, so only the
    // side of the cylinder needs testing.
    std::optional<float> best = CastSphere(p, d, tMax, a, radius);
    if (const auto atB = CastSphere(p, d, tMax, b, radius); atB && (!best || *atB < *best)) best = atB;

    const glm::vec3 m = p - a;
    const float mAlong = glm::dot(m, axis);
    const float dAlong = glm::dot(d, axis);
    const glm::vec3 mAcross = m - axis * (mAlong / axisSquared);
    const glm::vec3 dAcross = d - axis * (dAlong / axisSquared);
    const float qa = glm::dot(dAcross, dAcross);
    const float qb = glm::dot(mAcross, dAcross);
    const float qc = glm::dot(mAcross, mAcross) - radius * radius;
    if (qa > TINY_SQUARED && qc > 0.0f && qb < 0.0f) {
        const float discriminant = qb * qb - qa * qc;
        if (discriminant >= 0.0f) {
            const float t = (-qb - std::sqrt(discriminant)) / qa;
            const float along = (mAlong + t * dAlong) / axisSquared;
            if (t <= tMax && along >= 0.0f && along <= 1.0f && (!best || t < *best)) best = t;
        }
    }
    return best;
}

// The box rounded by radius (every point within radius of it); p and d in the box's frame. The
// grown box holds the rounded one: entering it through a face region is the answer; entering it in
// an edge or corner region, the rounded box there is the capsule around that edge or the three
// capsules meeting at that corner, and a path that misses them leaves the grown box without
// touching the rounded one.
std::optional<float> CastRoundedLocalBox(glm::vec3 p, glm::vec3 d, float tMax, glm::vec3 half, float radius) {
    if (SquaredDistanceToLocalBox(p, half) <= radius * radius) return 0.0f;
    const std::optional<float> enter = CastLocalBox(p, d, tMax, half + glm::vec3(radius));
    if (!enter || radius <= 0.0f) return enter;

    const glm::vec3 q = p + *enter * d;
    std::array<int, 3> outside{};
    int outsideCount = 0;
    glm::vec3 corner(0.0f);
    for (int i = 0; i < 3; ++i) {
        corner[i] = q[i] < 0.0f ? -half[i] : half[i];
        if (std::abs(q[i]) > half[i]) outside[outsideCount++] = i;
    }
    if (outsideCount <= 1) return enter;

    if (outsideCount == 2) {
        const int along = 3 - outside[0] - outside[1];
        glm::vec3 from = corner;
        glm::vec3 to = corner;
        from[along] = -half[along];
        to[along] = half[along];
        return CastCapsule(p, d, tMax, from, to, radius);
    }
    std::optional<float> best;
    for (int i = 0; i < 3; ++i) {
        glm::vec3 other = corner;
        other[i] = -corner[i];
        if (const auto t = CastCapsule(p, d, tMax, corner, other, radius); t && (!best || *t < *best)) best = t;
    }
    return best;
}

// --- overlaps ------------------------------------------------------------------------------------

bool SphereSphere(const SphereShape& a, const SphereShape& b) {
    const glm::vec3 offset = a.center - b.center;
    const float reach = Radius(a.radius) + Radius(b.radius);
    return glm::dot(offset, offset) <= reach * reach;
}

bool SphereBox(const SphereShape& s, const BoxShape& box) {
    const LocalBox local(box);
    const float r = Radius(s.radius);
    return SquaredDistanceToLocalBox(local.ToLocalPoint(s.center), local.half) <= r * r;
}

bool SphereCapsule(const SphereShape& s, const CapsuleShape& c) {
    const float reach = Radius(s.radius) + Radius(c.radius);
    return SquaredDistanceToSegment(s.center, c.a, c.b) <= reach * reach;
}

bool CapsuleCapsule(const CapsuleShape& a, const CapsuleShape& b) {
    const float reach = Radius(a.radius) + Radius(b.radius);
    return SquaredDistanceSegmentSegment(a.a, a.b, b.a, b.b) <= reach * reach;
}

// Exact: when the segment misses the box, its closest approach is at an endpoint or against one of
// the twelve edges (a closest point inside a face can slide along the segment, at the same
// distance, to an endpoint or over an edge).
bool CapsuleBox(const CapsuleShape& c, const BoxShape& box) {
    const LocalBox local(box);
    const glm::vec3 a = local.ToLocalPoint(c.a);
    const glm::vec3 b = local.ToLocalPoint(c.b);
    const glm::vec3& h = local.half;
    if (CastLocalBox(a, b - a, 1.0f, h)) return true;

    const float r = Radius(c.radius);
    float best = std::min(SquaredDistanceToLocalBox(a, h), SquaredDistanceToLocalBox(b, h));
    for (int along = 0; along < 3; ++along) {
        const int u = (along + 1) % 3;
        const int v = (along + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            glm::vec3 from(0.0f);
            from[u] = (corner & 1) ? h[u] : -h[u];
            from[v] = (corner & 2) ? h[v] : -h[v];
            glm::vec3 to = from;
            from[along] = -h[along];
            to[along] = h[along];
            best = std::min(best, SquaredDistanceSegmentSegment(a, b, from, to));
        }
    }
    return best <= r * r;
}

// Separating axes: three face normals of each box and the nine cross products of their edges.
bool BoxBox(const BoxShape& first, const BoxShape& second) {
    const LocalBox a(first);
    const LocalBox b(second);
    const std::array<glm::vec3, 3> au{a.Axis(0), a.Axis(1), a.Axis(2)};
    const std::array<glm::vec3, 3> bu{b.Axis(0), b.Axis(1), b.Axis(2)};
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(au[i], bu[j]);
            absR[i][j] = std::abs(r[i][j]) + SAT_SLACK;
        }
    }
    const glm::vec3 offset = b.center - a.center;
    const glm::vec3 t(glm::dot(offset, au[0]), glm::dot(offset, au[1]), glm::dot(offset, au[2]));
    const glm::vec3& ea = a.half;
    const glm::vec3& eb = b.half;

    for (int i = 0; i < 3; ++i) {
        const float ra = ea[i];
        const float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::abs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        const float rb = eb[j];
        const float distance = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::abs(distance) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            // axis au[i] x bu[j], expressed in a's frame
            const float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            const float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            const float distance = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::abs(distance) > ra + rb) return false;
        }
    }
    return true;
}

template <class... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};
template <class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

}  // namespace

std::optional<float> Raycast(const Ray& ray, const Shape& shape, float maxDistance) {
    const float lengthSquared = glm::dot(ray.direction, ray.direction);
    const glm::vec3 direction =
        lengthSquared > TINY_SQUARED ? ray.direction * (1.0f / std::sqrt(lengthSquared)) : glm::vec3(0.0f);
    const float tMax = std::max(maxDistance, 0.0f);
    return std::visit(
        Overloaded{
            [&](const SphereShape& s) { return CastSphere(ray.origin, direction, tMax, s.center, Radius(s.radius)); },
            [&](const BoxShape& b) {
                const LocalBox local(b);
                return CastLocalBox(local.ToLocalPoint(ray.origin), local.ToLocalVector(direction), tMax, local.half);
            },
            [&](const CapsuleShape& c) { return CastCapsule(ray.origin, direction, tMax, c.a, c.b, Radius(c.radius)); },
        },
        shape);
}

bool Overlap(const Shape& a, const Shape& b) {
    return std::visit(
        Overloaded{
            [](const SphereShape& x, const SphereShape& y) { return SphereSphere(x, y); },
            [](const SphereShape& x, const BoxShape& y) { return SphereBox(x, y); },
            [](const BoxShape& x, const SphereShape& y) { return SphereBox(y, x); },
            [](const SphereShape& x, const CapsuleShape& y) { return SphereCapsule(x, y); },
            [](const CapsuleShape& x, const SphereShape& y) { return SphereCapsule(y, x); },
            [](const BoxShape& x, const BoxShape& y) { return BoxBox(x, y); },
            [](const CapsuleShape& x, const CapsuleShape& y) { return CapsuleCapsule(x, y); },
            [](const CapsuleShape& x, const BoxShape& y) { return CapsuleBox(x, y); },
            [](const BoxShape& x, const CapsuleShape& y) { return CapsuleBox(y, x); },
        },
        a, b);
}

std::optional<float> SweepSphere(const SphereShape& s, glm::vec3 delta, const Shape& target) {
    const float r = Radius(s.radius);
    return std::visit(
        Overloaded{
            [&](const SphereShape& t) { return CastSphere(s.center, delta, 1.0f, t.center, r + Radius(t.radius)); },
            [&](const BoxShape& b) {
                const LocalBox local(b);
                return CastRoundedLocalBox(local.ToLocalPoint(s.center), local.ToLocalVector(delta), 1.0f, local.half, r);
            },
            [&](const CapsuleShape& c) { return CastCapsule(s.center, delta, 1.0f, c.a, c.b, r + Radius(c.radius)); },
        },
        target);
}

}  // namespace engine
