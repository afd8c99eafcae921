// Geometric queries: hand-worked tables per query, then random cases checked against an
// independent distance-based reference computed in double precision.
#include "engine/physics/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace engine {
namespace {

// Three fixed tables drive Raycast, Overlap and SweepSphere: a loop sets a trace with the case
// name, calls the query and compares. Two random tests then draw shapes from a seeded generator
// and judge SweepSphere and Overlap by point distances that MinimumOver minimises along a path.
// Raycast has table cases alone. Optional results mean the same throughout, empty for a miss and 0
// for contact at the start, but Raycast measures length while SweepSphere gives a fraction of the
// step. Counters at the end of the random tests fail a run whose sample is too one-sided.
const float SQRT2 = std::sqrt(2.0f);
const float SQRT3 = std::sqrt(3.0f);

// The axis is normalised here, so a table row may pass something like {1, 2, 3}. It must not be
// zero, since a zero vector has no direction to normalise.
glm::quat Turn(float degrees, glm::vec3 axis) { return glm::angleAxis(glm::radians(degrees), glm::normalize(axis)); }

BoxShape UnitBox() { return BoxShape{.center = glm::vec3(0.0f), .halfExtents = glm::vec3(1.0f)}; }

// An expected miss returns early, so the lines after it may read *expected. The ASSERT leaves just
// this helper when a hit is lacking, which keeps *actual from being read while empty and lets the
// calling loop go on to its next case. The streamed *actual in the first branch is evaluated on
// failure alone, when a value does exist.
void ExpectResult(std::optional<float> actual, std::optional<float> expected, float tolerance) {
    if (!expected) {
        EXPECT_FALSE(actual.has_value()) << "unexpected hit at " << *actual;
        return;
    }
    ASSERT_TRUE(actual.has_value()) << "expected a hit at " << *expected;
    EXPECT_NEAR(*actual, *expected, tolerance);
}

// --- Raycast -------------------------------------------------------------------------------------

struct RaycastCase {
    const char* name;
    Ray ray;
    Shape shape;
    // Inclusive limit: the sphere 4 units away is hit with a limit of 4.0 and missed with 3.9. A
    // negative limit gives no hit.
    float maxDistance;
    // Length along the ray, independent of how long the direction vector is: direction {0, 0, 3}
    // still expects 4.0, not 4/3. An origin inside the shape expects 0, even with a zero
    // direction.
    std::optional<float> expected;
};

TEST(GeometryRaycast, Table) {
    const SphereShape sphere{.center = glm::vec3(0.0f), .radius = 1.0f};
    // Three different half extents make a mixed-up axis visible: from 10 units away the face is
    // met after 10 - 3 = 7 along z, but after 10 - 2 = 8 along y.
    const BoxShape box{.center = glm::vec3(0.0f), .halfExtents = glm::vec3(1.0f, 2.0f, 3.0f)};
    // The long lower face of this bar satisfies -x sin30 + y cos30 = -0.5. At x = 1 the first term
    // is already -0.5, so y is 0 and a ray starting at y = -5 travels exactly 5.
    const BoxShape barTurned{.halfExtents = glm::vec3(2.0f, 0.5f, 0.5f), .rotation = Turn(30.0f, {0, 0, 1})};
    // The radius extends past both end points, so the surface spans y from -1.5 to 1.5 and a ray
    // down from y = 5 travels 3.5. At y = 1.3 the ray is 0.3 above the upper end point and meets
    // the end sphere at x = -sqrt(0.25 - 0.09) = -0.4, hence 4.6 from x = -5.
    const CapsuleShape capsule{.a = glm::vec3(0, -1, 0), .b = glm::vec3(0, 1, 0), .radius = 0.5f};
    const glm::vec3 px(1, 0, 0), py(0, 1, 0), pz(0, 0, 1);
    const std::vector<RaycastCase> cases = {
        {"sphere front", {{0, 0, -5}, pz}, sphere, 100.0f, 4.0f},
        {"sphere behind the origin", {{0, 0, -5}, -pz}, sphere, 100.0f, std::nullopt},
        {"sphere beyond max distance", {{0, 0, -5}, pz}, sphere, 3.9f, std::nullopt},
        {"sphere at max distance", {{0, 0, -5}, pz}, sphere, 4.0f, 4.0f},
        {"sphere tangent", {{-5, 1, 0}, px}, sphere, 100.0f, 5.0f},
        {"sphere just past tangent", {{-5, 1.001f, 0}, px}, sphere, 100.0f, std::nullopt},
        {"sphere inside", {{0.2f, 0.1f, 0}, px}, sphere, 100.0f, 0.0f},
        {"sphere, direction not unit", {{0, 0, -5}, {0, 0, 3}}, sphere, 100.0f, 4.0f},
        {"sphere, zero direction outside", {{0, 0, -5}, {0, 0, 0}}, sphere, 100.0f, std::nullopt},
        {"sphere, zero direction inside", {{0, 0, 0.5f}, {0, 0, 0}}, sphere, 100.0f, 0.0f},
        {"sphere, negative max distance", {{0, 0, -5}, pz}, sphere, -1.0f, std::nullopt},

        {"box front", {{0, 0, -10}, pz}, box, 100.0f, 7.0f},
        {"box off centre", {{0.5f, -10, 2.5f}, py}, box, 100.0f, 8.0f},
        {"box miss beside a face", {{1.01f, -10, 0}, py}, box, 100.0f, std::nullopt},
        {"box grazing along a face", {{1, -10, 0}, py}, box, 100.0f, 8.0f},
        {"box inside", {{0.9f, 1.9f, -2.9f}, -px}, box, 100.0f, 0.0f},
        // Through (1, y) the turned bar is entered at y = 0; turned the wrong way it would be at y = -1.15.
        {"box turned 30 degrees", {{1, -5, 0}, py}, barTurned, 100.0f, 5.0f},
        {"box turned, rotation not unit",
         {{1, -5, 0}, py},
         BoxShape{.halfExtents = barTurned.halfExtents, .rotation = barTurned.rotation * 2.0f},
         100.0f,
         5.0f},
        // Unturned, z = 1.2 passes beside the cube; turned 45 degrees it reaches x = -(sqrt2 - 1.2).
        {"cube turned 45 degrees",
         {{-5, 0, 1.2f}, px},
         BoxShape{.halfExtents = glm::vec3(1.0f), .rotation = Turn(45.0f, {0, 1, 0})},
         100.0f,
         5.0f - (SQRT2 - 1.2f)},
        {"box with a zero rotation reads as unturned",
         {{1.5f, 1.5f, -5}, pz},
         BoxShape{.halfExtents = glm::vec3(2.0f), .rotation = glm::quat(0, 0, 0, 0)},
         100.0f,
         3.0f},
        {"flat box", {{0.5f, 0.5f, -5}, pz}, BoxShape{.halfExtents = {1, 1, 0}}, 100.0f, 5.0f},
        {"point box hit", {{0, 0, -5}, pz}, BoxShape{}, 100.0f, 5.0f},
        {"point box miss", {{0.01f, 0, -5}, pz}, BoxShape{}, 100.0f, std::nullopt},

        {"capsule side", {{-5, 0, 0}, px}, capsule, 100.0f, 4.5f},
        {"capsule top end", {{0, 5, 0}, -py}, capsule, 100.0f, 3.5f},
        {"capsule end sphere off axis", {{-5, 1.3f, 0}, px}, capsule, 100.0f, 4.6f},
        {"capsule bottom end from below", {{0.3f, -5, 0}, py}, capsule, 100.0f, 3.6f},
        {"capsule miss", {{-5, 0, 0.6f}, px}, capsule, 100.0f, std::nullopt},
        {"capsule inside", {{0, 0.9f, 0.1f}, px}, capsule, 100.0f, 0.0f},
        {"capsule oblique", {{-5, -5, 0}, glm::normalize(glm::vec3(1, 1, 0))}, capsule, 100.0f, SQRT2 * 4.5f},
        {"capsule tilted",
         {{0, -5, 0}, py},
         CapsuleShape{.a = {-1, -1, 0}, .b = {1, 1, 0}, .radius = 0.5f},
         100.0f,
         5.0f - 0.5f * SQRT2},
        {"zero-length capsule", {{0, 0, -5}, pz}, CapsuleShape{.radius = 1.0f}, 100.0f, 4.0f},
    };
    for (const RaycastCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ExpectResult may give up on a case, but the loop carries on, so one run reports the
        // failures of the whole table under their traced names.
        ExpectResult(Raycast(c.ray, c.shape, c.maxDistance), c.expected, 1e-4f);
    }
}

// --- Overlap -------------------------------------------------------------------------------------

struct OverlapCase {
    const char* name;
    Shape a;
    Shape b;
    bool expected;
};

// The points are the ends of the centre line, not of the surface, which lies a further radius out.
// Equal points give a sphere, and with radius 0 a single point.
CapsuleShape Segment(glm::vec3 a, glm::vec3 b, float radius) { return {.a = a, .b = b, .radius = radius}; }

TEST(GeometryOverlap, Table) {
    const BoxShape cube = UnitBox();
    // Turning the cube puts its edges on the axes at sqrt2, about 1.414, and pulls it back from
    // (1, 1). A sphere of radius 0.3 at (1.2, 1.2) would reach the unturned corner 0.283 away, yet
    // is about 0.70 from the turned face.
    const BoxShape diamond{.halfExtents = glm::vec3(1.0f), .rotation = Turn(45.0f, {0, 0, 1})};
    const CapsuleShape upright = Segment({0, -1, 0}, {0, 1, 0}, 0.5f);
    // Top edge of one along z, bottom edge of the other along x: only their cross product (y)
    // separates them.
    const BoxShape ridgeZ{.halfExtents = glm::vec3(1.0f), .rotation = Turn(45.0f, {0, 0, 1})};
    // Both facing edges lie sqrt2 from their box centres, so they meet at a height of 2 * sqrt2.
    // With 0.05 more, the face normals still show overlap: along (1, 1, 0) / sqrt2 the centres are
    // about 2.04 apart while the reaches add up to 2.71. A test that skips the edge cross products
    // would therefore report a hit.
    const auto ridgeX = [](float height) {
        return BoxShape{.center = {0, height, 0}, .halfExtents = glm::vec3(1.0f), .rotation = Turn(45.0f, {1, 0, 0})};
    };
    const glm::quat turned = Turn(30.0f, {0, 1, 0});
    // The gap is laid along the turned x axis, where the two half extents of 1 add up to 2, so its
    // sign alone decides the answer. Sharing one rotation makes matching edges parallel and their
    // cross products zero, which must not be taken for a separating axis.
    const auto besideTurned = [&](float gap) {
        return BoxShape{.center = turned * glm::vec3(2.0f + gap, 0, 0), .halfExtents = glm::vec3(1.0f), .rotation = turned};
    };
    const auto point = [](glm::vec3 p) { return Segment(p, p, 0.0f); };
    // Touching counts as overlap. Where the true distance is irrational, two radii bracket it: a
    // sphere centre at (1.5, 1.5, 1.5) is 0.866 from the cube's corner, so 0.8 misses and 0.9
    // hits. A line at (1.3, 1.3) is 0.424 from the edge, so 0.4 misses and 0.45 hits.
    const std::vector<OverlapCase> cases = {
        {"spheres apart", SphereShape{{0, 0, 0}, 1}, SphereShape{{2.01f, 0, 0}, 1}, false},
        {"spheres touching", SphereShape{{0, 0, 0}, 1}, SphereShape{{2, 0, 0}, 1}, true},
        {"spheres concentric", SphereShape{{0, 0, 0}, 1}, SphereShape{{0, 0, 0}, 0.1f}, true},

        {"sphere short of a box face", SphereShape{{1.5f, 0, 0}, 0.49f}, cube, false},
        {"sphere touching a box face", SphereShape{{1.5f, 0, 0}, 0.5f}, cube, true},
        {"sphere off a box corner", SphereShape{{1.5f, 1.5f, 1.5f}, 0.8f}, cube, false},
        {"sphere on a box corner", SphereShape{{1.5f, 1.5f, 1.5f}, 0.9f}, cube, true},
        {"sphere at a turned box's corner", SphereShape{{1.3f, 0, 0}, 0.01f}, diamond, true},
        {"sphere where the unturned corner would be", SphereShape{{1.2f, 1.2f, 0}, 0.3f}, diamond, false},
        {"sphere inside a box", SphereShape{{0.2f, 0.3f, 0.4f}, 0.1f}, cube, true},
        {"sphere reaching a point box", SphereShape{{0.3f, 0.4f, 0}, 0.51f}, BoxShape{}, true},
        {"sphere short of a point box", SphereShape{{0.3f, 0.4f, 0}, 0.49f}, BoxShape{}, false},

        {"sphere beyond a capsule end", SphereShape{{0, 2.2f, 0}, 0.5f}, upright, false},
        {"sphere on a capsule end", SphereShape{{0, 1.9f, 0}, 0.5f}, upright, true},
        {"sphere beside a capsule", SphereShape{{1.01f, 0, 0}, 0.5f}, upright, false},
        {"sphere against a capsule side", SphereShape{{0.99f, 0, 0}, 0.5f}, upright, true},

        {"capsules crossing close", Segment({-2, 0, 0}, {2, 0, 0}, 0.5f), Segment({0, -2, 0.9f}, {0, 2, 0.9f}, 0.5f), true},
        {"capsules crossing apart", Segment({-2, 0, 0}, {2, 0, 0}, 0.5f), Segment({0, -2, 1.1f}, {0, 2, 1.1f}, 0.5f), false},
        {"capsules parallel close", upright, Segment({0.99f, -1, 0}, {0.99f, 1, 0}, 0.5f), true},
        {"capsules parallel apart", upright, Segment({1.01f, -1, 0}, {1.01f, 1, 0}, 0.5f), false},
        {"capsules end to end close", upright, Segment({0, 1.9f, 0}, {0, 4, 0}, 0.5f), true},
        {"capsules end to end apart", upright, Segment({0, 2.1f, 0}, {0, 4, 0}, 0.5f), false},
        {"zero-length capsules close", Segment({}, {}, 0.5f), Segment({0.99f, 0, 0}, {0.99f, 0, 0}, 0.5f), true},
        {"zero-length capsules apart", Segment({}, {}, 0.5f), Segment({1.01f, 0, 0}, {1.01f, 0, 0}, 0.5f), false},

        {"boxes apart", cube, BoxShape{{2.01f, 0, 0}, glm::vec3(1)}, false},
        {"boxes touching", cube, BoxShape{{2, 0, 0}, glm::vec3(1)}, true},
        {"boxes overlapping", cube, BoxShape{{1.5f, 0.5f, 0}, glm::vec3(1)}, true},
        {"box inside a box", cube, BoxShape{{0.2f, 0, 0}, glm::vec3(0.1f), Turn(20, {1, 2, 3})}, true},
        {"boxes apart only across their edges", ridgeZ, ridgeX(2.0f * SQRT2 + 0.05f), false},
        {"boxes meeting edge to edge", ridgeZ, ridgeX(2.0f * SQRT2 - 0.05f), true},
        {"parallel turned boxes apart", BoxShape{{}, glm::vec3(1), turned}, besideTurned(0.01f), false},
        {"parallel turned boxes overlapping", BoxShape{{}, glm::vec3(1), turned}, besideTurned(-0.01f), true},
        {"point box inside a box", cube, BoxShape{{0.5f, 0.5f, 0.5f}}, true},
        {"point box outside a box", cube, BoxShape{{1.1f, 0, 0}}, false},

        {"capsule through a box", Segment({-3, 0, 0}, {3, 0, 0}, 0.1f), cube, true},
        {"capsule inside a box", Segment({-0.5f, 0, 0}, {0.5f, 0, 0}, 0.1f), cube, true},
        {"capsule lying over a face", Segment({-5, 1.4f, 0}, {5, 1.4f, 0}, 0.5f), cube, true},
        {"capsule lying above a face", Segment({-5, 1.6f, 0}, {5, 1.6f, 0}, 0.5f), cube, false},
        {"capsule along an edge, apart", Segment({1.3f, 1.3f, -3}, {1.3f, 1.3f, 3}, 0.4f), cube, false},
        {"capsule along an edge, touching", Segment({1.3f, 1.3f, -3}, {1.3f, 1.3f, 3}, 0.45f), cube, true},
        // Closest approach, 0.3 * sqrt2, is between the middle of the segment and the middle of an edge.
        {"capsule across an edge, apart", Segment({-0.7f, 3.3f, 0}, {3.3f, -0.7f, 0}, 0.4f), cube, false},
        {"capsule across an edge, touching", Segment({-0.7f, 3.3f, 0}, {3.3f, -0.7f, 0}, 0.45f), cube, true},
        {"capsule at a turned box's corner", Segment({1.45f, 0, -3}, {1.45f, 0, 3}, 0.05f), diamond, true},
        {"capsule beyond a turned box's corner", Segment({1.5f, 0, -3}, {1.5f, 0, 3}, 0.05f), diamond, false},
        {"zero-length capsule off a corner", Segment({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.8f), cube, false},
        {"zero-length capsule on a corner", Segment({1.5f, 1.5f, 1.5f}, {1.5f, 1.5f, 1.5f}, 0.9f), cube, true},
        {"point capsule inside a point box", point({}), BoxShape{}, true},
    };
    for (const OverlapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Overlap(c.a, c.b), c.expected);
        // The two arguments may hold different shape types, so swapping them can take another path
        // through Overlap; the answer has to be the same.
        EXPECT_EQ(Overlap(c.b, c.a), c.expected) << "with the shapes swapped";
    }
}

// --- SweepSphere ---------------------------------------------------------------------------------

struct SweepCase {
    const char* name;
    SphereShape sphere;
    // The whole movement of the step, not a velocity or a unit direction. Zero is allowed and asks
    // whether the sphere touches where it stands.
    glm::vec3 delta;
    Shape target;
    // Fraction of delta covered at first contact, from 0 to 1 with both ends included: a gap of 4
    // closed by a step of 4 expects 1.0, while a step of 3.9 expects nothing.
    std::optional<float> expected;
};

TEST(GeometrySweepSphere, Table) {
    // The two radii add up to 1, so a ball starting at z = -5 and moving 10 makes contact after 4
    // units, at 0.4. Offset sideways by exactly 1 it grazes at the middle of the step, 0.5.
    const SphereShape ball{.center = glm::vec3(0.0f), .radius = 0.5f};
    const BoxShape cube = UnitBox();
    // The turned plate's normal leans 30 degrees from the path, so one unit along z closes just
    // cos30 of distance. Contact comes when that distance is 0.1 + 0.0005, which is why the
    // expected value divides by cos30 as well as by the step length 2.
    const float cos30 = std::cos(glm::radians(30.0f));
    // Swept by a sphere of radius 0.25 this acts like a capsule of radius 0.5. Moving along the
    // axis at x = 0.4, the centre stops sqrt(0.25 - 0.16) = 0.3 below the lower end point, at y =
    // -1.3, after 3.7 of 10 units.
    const CapsuleShape upright = Segment({0, -1, 0}, {0, 1, 0}, 0.25f);
    const std::vector<SweepCase> cases = {
        {"sphere head on", {{0, 0, -5}, 0.5f}, {0, 0, 10}, ball, 0.4f},
        {"sphere grazing", {{1, 0, -5}, 0.5f}, {0, 0, 10}, ball, 0.5f},
        {"sphere passing beside", {{1.01f, 0, -5}, 0.5f}, {0, 0, 10}, ball, std::nullopt},
        {"sphere stopping short", {{0, 0, -5}, 0.5f}, {0, 0, 3.9f}, ball, std::nullopt},
        {"sphere reached at the end of the step", {{0, 0, -5}, 0.5f}, {0, 0, 4}, ball, 1.0f},
        {"sphere moving away", {{0, 0, -5}, 0.5f}, {0, 0, -10}, ball, std::nullopt},
        {"sphere overlapping at the start", {{0, 0, 0.5f}, 0.5f}, {0, 0, 10}, ball, 0.0f},
        {"sphere, zero step, touching", {{0, 0, -1}, 0.5f}, {0, 0, 0}, ball, 0.0f},
        {"sphere, zero step, apart", {{0, 0, -1.1f}, 0.5f}, {0, 0, 0}, ball, std::nullopt},

        {"box face", {{0, 0, -2}, 0.1f}, {0, 0, 4}, cube, 0.225f},
        // Two units in one step through a 0.001 thick box, and through one of no thickness.
        {"thin box", {{0, 0, -1}, 0.1f}, {0, 0, 2}, BoxShape{.halfExtents = {1, 1, 0.0005f}}, (1.0f - 0.1005f) / 2.0f},
        {"box of no thickness", {{0, 0, -1}, 0.1f}, {0, 0, 2}, BoxShape{.halfExtents = {1, 1, 0}}, 0.45f},
        {"thin turned box",
         {{0, 0.2f, -1}, 0.1f},
         {0, 0, 2},
         BoxShape{.halfExtents = {1, 1, 0.0005f}, .rotation = Turn(30.0f, {0, 1, 0})},
         (cos30 - 0.1005f) / (2.0f * cos30)},
        // Along an edge the rounded box reaches 0.1 from it, where the grown box would stop at z = -1.1.
        {"box edge", {{1.05f, 1.05f, -3}, 0.1f}, {0, 0, 6}, cube, (2.0f - std::sqrt(0.005f)) / 6.0f},
        {"box edge missed", {{1.08f, 1.08f, -3}, 0.1f}, {0, 0, 6}, cube, std::nullopt},
        {"box corner", {{3, 3, 3}, 0.1f}, {-3, -3, -3}, cube, (2.0f - 0.1f / SQRT3) / 3.0f},
        {"turned box edge",
         {{-5, 0, 0}, 0.5f},
         {10, 0, 0},
         BoxShape{.halfExtents = glm::vec3(1.0f), .rotation = Turn(45.0f, {0, 1, 0})},
         (5.0f - SQRT2 - 0.5f) / 10.0f},
        {"box overlapping at the start", {{1.05f, 0, 0}, 0.1f}, {5, 0, 0}, cube, 0.0f},
        {"box, zero radius", {{0, 0, -2}, 0.0f}, {0, 0, 4}, cube, 0.25f},
        {"point box", {{0, 0, -2}, 0.5f}, {0, 0, 4}, BoxShape{}, 0.375f},
        {"box, zero step, touching", {{0, 0, -1.1f}, 0.1f}, {0, 0, 0}, cube, 0.0f},
        {"box, zero step, apart", {{0, 0, -1.2f}, 0.1f}, {0, 0, 0}, cube, std::nullopt},

        {"capsule side", {{-5, 0.5f, 0}, 0.25f}, {10, 0, 0}, upright, 0.45f},
        {"capsule end", {{0, 5, 0}, 0.25f}, {0, -10, 0}, upright, 0.35f},
        {"capsule end sphere off axis", {{-5, 1.3f, 0}, 0.25f}, {10, 0, 0}, upright, 0.46f},
        {"capsule missed beyond its end", {{-5, 1.51f, 0}, 0.25f}, {10, 0, 0}, upright, std::nullopt},
        {"capsule, moving along its axis beside it", {{0.6f, -5, 0}, 0.25f}, {0, 10, 0}, upright, std::nullopt},
        {"capsule, moving along its axis into its end", {{0.4f, -5, 0}, 0.25f}, {0, 10, 0}, upright, 0.37f},
        {"capsule overlapping at the start", {{0.4f, 0, 0}, 0.25f}, {10, 0, 0}, upright, 0.0f},
        {"zero-length capsule", {{0, 0, -5}, 0.5f}, {0, 0, 10}, Segment({}, {}, 0.5f), 0.4f},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The tolerance applies to a fraction: over a step of 10 units, 1e-5 still allows 1e-4 of
        // length.
        ExpectResult(SweepSphere(c.sphere, c.delta, c.target), c.expected, 1e-5f);
    }
}

// --- random cases against a reference ------------------------------------------------------------
// The reference knows only the distance from a point to a shape, in double precision. Along a
// straight path that distance is convex, so its minimum over an interval is found by golden-section
// search; a query is right when its answer agrees with that minimum.

using DVec = glm::dvec3;

// Projects p onto the line and clamps the parameter to the segment. For a = (0, -1, 0), b = (0, 1,
// 0) and p = (0, 3, 0) the raw value is 8 / 4 = 2, clamped to 1, so the distance is 2, measured to
// b. With equal end points the division would be 0 / 0; t = 0 measures to a instead.
double DistanceToSegment(DVec p, DVec a, DVec b) {
    const DVec ab = b - a;
    const double lengthSquared = glm::dot(ab, ab);
    const double t = lengthSquared > 0.0 ? glm::clamp(glm::dot(p - a, ab) / lengthSquared, 0.0, 1.0) : 0.0;
    return glm::length(p - (a + t * ab));
}

double DistanceToBox(DVec p, const BoxShape& box) {
    // Normalising after the conversion removes the float rounding left in the quaternion's length,
    // which would otherwise scale the local point.
    const glm::dquat rotation = glm::normalize(glm::dquat(box.rotation));
    const DVec local = glm::inverse(rotation) * (p - DVec(box.center));
    const DVec half(box.halfExtents);
    // Clamping the local point gives the nearest point of the box. A point inside is its own
    // nearest point, so the result is 0 there and tells nothing about depth.
    return glm::length(local - glm::clamp(local, -half, half));
}

double DistanceToShape(DVec p, const Shape& shape) {
    // Subtracting the radius turns negative inside the sphere; the clamp to 0 gives the same
    // meaning as the box distance, 0 for any inside point.
    if (const auto* s = std::get_if<SphereShape>(&shape)) return std::max(glm::length(p - DVec(s->center)) - s->radius, 0.0);
    if (const auto* c = std::get_if<CapsuleShape>(&shape))
        return std::max(DistanceToSegment(p, DVec(c->a), DVec(c->b)) - c->radius, 0.0);
    return DistanceToBox(p, std::get<BoxShape>(shape));
}

double MinimumOver(double lo, double hi, const std::function<double(double)>& f) {
    const double ratio = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = hi - ratio * (hi - lo);
    double x2 = lo + ratio * (hi - lo);
    double f1 = f(x1);
    double f2 = f(x2);
    // Eighty rounds shrink the interval by 0.618 to the 80th, about 2e-17, which is beyond double
    // precision on [0, 1]. Equal samples drop the left part, which loses nothing, because a convex
    // function then still attains its minimum right of x1.
    for (int i = 0; i < 80; ++i) {
        if (f1 < f2) {
            hi = x2;
            x2 = x1;
            f2 = f1;
            x1 = hi - ratio * (hi - lo);
            f1 = f(x1);
        } else {
            lo = x1;
            x1 = x2;
            f1 = f2;
            x2 = lo + ratio * (hi - lo);
            f2 = f(x2);
        }
    }
    // The bounds are sampled too, since the minimum may lie at the very start or end of the path,
    // where the inner samples never quite arrive.
    return std::min({f1, f2, f(lo), f(hi)});
}

class GeometryRandom : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so both random tests start from this
    // seed and do not depend on the order they run in. Adding or removing a draw shifts the cases
    // after it.
    std::mt19937 rng{20240611u};

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Braces evaluate left to right, so x, y and z take their draws in a fixed order; ordinary
    // call arguments would not guarantee that.
    glm::vec3 UniformVec(float lo, float hi) { return {Uniform(lo, hi), Uniform(lo, hi), Uniform(lo, hi)}; }
    glm::quat RandomRotation() {
        glm::vec3 axis = UniformVec(-1.0f, 1.0f);
        // A nearly zero axis cannot be normalised reliably, so the y axis stands in for it.
        if (glm::dot(axis, axis) < 1e-4f) axis = glm::vec3(0, 1, 0);
        return glm::angleAxis(Uniform(0.0f, 6.2831853f), glm::normalize(axis));
    }
    // Every fifth box is flat along one axis, to cover degenerate boxes too.
    BoxShape RandomBox() {
        BoxShape box{.center = UniformVec(-1, 1), .halfExtents = UniformVec(0.05f, 1.5f), .rotation = RandomRotation()};
        if (rng() % 5 == 0) box.halfExtents[rng() % 3] = 0.0f;
        return box;
    }
    // The numbers match the order of the names in the sweep test. About a fifth of the capsules
    // reuse a as their second end and so have zero length.
    Shape RandomTarget(int kind) {
        if (kind == 0) return SphereShape{UniformVec(-1, 1), Uniform(0.0f, 1.5f)};
        if (kind == 1) return RandomBox();
        const glm::vec3 a = UniformVec(-1.5f, 1.5f);
        return CapsuleShape{a, rng() % 5 == 0 ? a : UniformVec(-1.5f, 1.5f), Uniform(0.0f, 1.0f)};
    }
};

// Distances the reference and the float queries may disagree by.
constexpr double TOLERANCE = 1e-4;

TEST_F(GeometryRandom, SweepSphereMatchesTheDistanceReference) {
    const char* kinds[] = {"sphere", "box", "capsule"};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kinds[kind]);
        int hits = 0;
        int misses = 0;
        for (int i = 0; i < 3000; ++i) {
            const Shape target = RandomTarget(kind);
            const SphereShape s{UniformVec(-4, 4), Uniform(0.0f, 0.8f)};
            // Aim most steps at the middle of the scene so that hits, grazes and misses all occur.
            const glm::vec3 aim = UniformVec(-2.5f, 2.5f);
            // Factors below 1 end the step short of the aim point and factors above 1 carry it
            // past, so contacts near the end of a step occur as well.
            const glm::vec3 delta = (aim - s.center) * Uniform(0.3f, 2.0f);
            // Zero at contact, positive when apart, and as low as minus the sphere's radius once
            // its centre is inside the target.
            const auto gap = [&](double t) { return DistanceToShape(DVec(s.center) + t * DVec(delta), target) - s.radius; };

            const std::optional<float> t = SweepSphere(s, delta, target);
            const std::string where = "case " + std::to_string(i);
            if (t) {
                ++hits;
                ASSERT_GE(*t, 0.0f) << where;
                ASSERT_LE(*t, 1.0f) << where;
                // A time above 0 has to pass two checks: the surfaces touch there, and the gap did
                // not go below zero before. At time 0 the sphere may start deep inside, so there
                // the gap needs just an upper bound.
                if (*t > 0.0f) {
                    EXPECT_NEAR(gap(*t), 0.0, TOLERANCE) << where << ": not touching at the reported time";
                    EXPECT_GE(MinimumOver(0.0, *t, gap), -TOLERANCE) << where << ": an earlier contact was missed";
                } else {
                    EXPECT_LE(gap(0.0), TOLERANCE) << where << ": reported touching at the start";
                }
            } else {
                ++misses;
                EXPECT_GE(MinimumOver(0.0, 1.0, gap), -TOLERANCE) << where << ": contact missed";
            }
        }
        // The sample must exercise both answers for the checks above to mean anything.
        EXPECT_GT(hits, 600);
        EXPECT_GT(misses, 600);
    }
}

TEST_F(GeometryRandom, OverlapWithBoxesMatchesTheDistanceReference) {
    int overlaps = 0;
    int separations = 0;
    for (int i = 0; i < 3000; ++i) {
        const BoxShape box = RandomBox();
        const bool againstBox = i % 2 == 0;
        Shape other;
        double clearance = 0.0;  // gap between the shapes, 0 or less when they share points
        bool knowsDepth = false; // whether a negative clearance tells how deep they overlap
        if (againstBox) {
            // Every other pair is parallel: their edge cross products vanish.
            BoxShape second = RandomBox();
            second.center = UniformVec(-2.5f, 2.5f);
            // Here i is even, so i % 4 == 0 picks half of the box pairs.
            if (i % 4 == 0) second.rotation = box.rotation;
            other = second;
            // Two boxes share a point exactly when an edge of one reaches into the other.
            clearance = std::numeric_limits<double>::max();
            // Measures the twelve edges of one box against the other, three directions times four
            // corners. Both directions are needed: when a thin bar pierces a cube's face, the
            // bar's edges enter the cube while the cube's edges stay clear of the bar.
            const auto edgesInto = [&](const BoxShape& from, const BoxShape& into) {
                const glm::dquat q = glm::normalize(glm::dquat(from.rotation));
                const DVec h(from.halfExtents);
                for (int along = 0; along < 3; ++along) {
                    for (int corner = 0; corner < 4; ++corner) {
                        DVec e0(0.0);
                        // The two bits of corner choose the signs on the other two axes. With
                        // along = 0 and corner = 1 the edge runs in x at y = +h.y and z = -h.z.
                        e0[(along + 1) % 3] = (corner & 1) ? h[(along + 1) % 3] : -h[(along + 1) % 3];
                        e0[(along + 2) % 3] = (corner & 2) ? h[(along + 2) % 3] : -h[(along + 2) % 3];
                        DVec e1 = e0;
                        e0[along] = -h[along];
                        e1[along] = h[along];
                        const DVec w0 = DVec(from.center) + q * e0;
                        const DVec w1 = DVec(from.center) + q * e1;
                        clearance = std::min(
                            clearance, MinimumOver(0.0, 1.0, [&](double t) { return DistanceToBox(w0 + t * (w1 - w0), into); }));
                    }
                }
            };
            edgesInto(box, second);
            edgesInto(second, box);
        } else {
            const CapsuleShape capsule{UniformVec(-3, 3), UniformVec(-3, 3), Uniform(0.0f, 0.8f)};
            other = capsule;
            const DVec a(capsule.a), b(capsule.b);
            clearance = MinimumOver(0.0, 1.0, [&](double t) { return DistanceToBox(a + t * (b - a), box); }) - capsule.radius;
            knowsDepth = true;
        }
        // too close to call in floats
        if (clearance > 0.0 && clearance < TOLERANCE) continue;
        // Limited to capsules because a box pair bottoms out at 0: without the flag, overlapping
        // box pairs would fall into this band and be skipped.
        if (knowsDepth && clearance <= 0.0 && clearance > -TOLERANCE) continue;
        const bool expected = clearance <= 0.0;
        (expected ? overlaps : separations)++;
        EXPECT_EQ(Overlap(box, other), expected) << "case " << i << (againstBox ? " box/box" : " box/capsule");
    }
    // Skipped cases count for neither side, so these limits also catch a tolerance band that
    // swallows too much of the sample.
    EXPECT_GT(overlaps, 500);
    EXPECT_GT(separations, 500);
}

}  // namespace
}  // namespace engine
