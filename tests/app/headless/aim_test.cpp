// The autoplay's model of a shot against the engine itself: its flight matches the physics
// world step for step, and the pull it solves for a point sends a stone, flown by the physics
// world, through that point.
#include "app/headless/aim.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace app::headless {
namespace {

// Flies the same launch twice, once by the aim code's own calculation and once as a Rigidbody in a
// real scene, and compares where the two cross a plane of constant z. The camera, the physics
// world and the LaunchModel are shared by the helper and the tests, and SetUp gives the world the
// model's gravity. For pulls, the solver's drag is first turned back into a launch, which the
// physics world then flies.
class AimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Screen points depend on this size; the drag limits of 1079 and 1919 in the tests are its
        // last pixels.
        engine::Screen::Of(scene).SetResolution(1080, 1920);
        engine::GameObject& o = scene.CreateObject("Camera");
        o.SetTag("MainCamera");
        o.transform().localPosition = glm::vec3(-8.84f, 0.58f, -10.5f);
        camera = &o.AddComponent<engine::Camera>();
        // Set once: a test that changes model.gravity later must set this too before it compares
        // with PhysicsCrossing.
        physics.gravity = model.gravity;
    }

    // Flies a stone with the physics world itself and returns where it crosses world z = planeZ.
    std::optional<glm::vec3> PhysicsCrossing(const Launch& launch, float planeZ) {
        engine::GameObject& stone = scene.CreateObject("Stone");
        stone.transform().localPosition = launch.position;
        auto& body = stone.AddComponent<engine::Rigidbody>();
        body.mass = model.stoneMass;
        body.drag = model.stoneDrag;
        body.useGravity = model.stoneUsesGravity;
        body.velocity = launch.velocity;
        glm::vec3 before = stone.transform().position();
        // Bounds the flight, so a stone that never gets there ends in nullopt rather than an
        // endless loop.
        for (int i = 0; i < 400; ++i) {
            scene.Tick(model.fixedDeltaTime);
            const glm::vec3 after = stone.transform().position();
            // Counts only a crossing towards larger z, so a stone that starts on or beyond the
            // plane does not count at once. It also keeps the divisor below above zero.
            if (after.z >= planeZ && before.z < planeZ) {
                stone.SetActive(false);
                // Places the point on the line between two steps: from z 4.8 to 5.2 with the plane
                // at 5.0, the share is 0.5, halfway.
                return before + (after - before) * ((planeZ - before.z) / (after.z - before.z));
            }
            before = after;
        }
        // The scene serves the next flight as well, so a spent stone is switched off here too.
        stone.SetActive(false);
        return std::nullopt;
    }

    engine::Scene scene;
    // Built on the scene, so it must stay declared after it.
    engine::PhysicsWorld physics{scene};
    engine::Camera* camera = nullptr;
    LaunchModel model{.stoneMass = 0.4f, .stoneDrag = 0.3f, .gravity = {0.0f, -6.0f, 0.0f}};
    glm::vec3 pouch{-8.84f, 0.48f, -7.5f};

private:
};

TEST_F(AimTest, FlightMatchesThePhysicsWorld) {
    const std::vector<Launch> launches = {
        {{-8.8f, 0.5f, -7.0f}, {0.0f, 5.0f, 20.0f}},
        {{-8.8f, 0.5f, -7.0f}, {3.0f, 9.0f, 12.0f}},
        {{-8.8f, 0.5f, -7.0f}, {-2.0f, 1.0f, 35.0f}},
    };
    for (const Launch& launch : launches) {
        const Crossing c = FlyToPlane(model, launch, 5.0f);
        const std::optional<glm::vec3> real = PhysicsCrossing(launch, 5.0f);
        ASSERT_TRUE(c.reached);
        ASSERT_TRUE(real.has_value());
        // Only x and y are compared with the physics flight, as its z is put on the plane by
        // interpolation.
        EXPECT_NEAR(c.point.x, real->x, 1e-3f);
        EXPECT_NEAR(c.point.y, real->y, 1e-3f);
        EXPECT_NEAR(c.point.z, 5.0f, 1e-4f);
    }
}

TEST_F(AimTest, AStoneThatTurnsBackNeverReachesThePlane) {
    model.gravity = glm::vec3(0.0f, -6.0f, 0.0f);
    // Moves away at -3 in z; gravity has no z part and drag only slows, so nothing turns it
    // towards the plane.
    const Crossing c = FlyToPlane(model, {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, -3.0f}}, 5.0f);
    EXPECT_FALSE(c.reached);
    // With enough drag a slow stone stops short too.
    model.stoneDrag = 50.0f;
    EXPECT_FALSE(FlyToPlane(model, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 3.0f}}, 5.0f).reached);
}

TEST_F(AimTest, SolvedPullsSendTheStoneThroughThePoint) {
    // The conversion to vec2 drops the depth and leaves the pixel over the pouch, where the pull
    // begins.
    const glm::vec2 press = glm::vec2(camera->WorldToScreenPoint(pouch));
    const std::vector<glm::vec3> points = {
        {-8.84f, 4.7f, 5.0f},  // the field's middle
        {-13.5f, 1.8f, 5.0f},  // low left corner
        {-4.2f, 7.6f, 5.0f},   // high right corner
        {-6.0f, 3.0f, 5.7f},   // the bonus plane
    };
    for (const glm::vec3& aim : points) {
        SCOPED_TRACE(testing::Message() << aim.x << ", " << aim.y << ", " << aim.z);
        const AimResult r = SolvePull(model, *camera, pouch, press, aim, glm::vec2(0.0f), glm::vec2(1079.0f, 1919.0f));
        ASSERT_TRUE(r.ok) << "miss " << r.miss;
        EXPECT_LE(r.miss, 0.01f);
        EXPECT_GT(r.seconds, 0.0f);
        // The drag is relative to the press, so the sum is where the finger lets go, which must be
        // on the screen.
        const glm::vec2 end = press + r.drag;
        EXPECT_GE(end.x, 0.0f);
        EXPECT_LE(end.x, 1079.0f);
        EXPECT_GE(end.y, 0.0f);
        EXPECT_LE(end.y, 1919.0f);
        const std::optional<glm::vec3> real =
            PhysicsCrossing(LaunchFromPull(model, *camera, pouch, press, r.drag), aim.z);
        ASSERT_TRUE(real.has_value());
        // Wider than the solver's 0.01, because the gap between model and physics, up to 0.001 in
        // the flight test, comes on top.
        EXPECT_NEAR(real->x, aim.x, 0.02f);
        EXPECT_NEAR(real->y, aim.y, 0.02f);
    }
}

// A height of 300 is beyond any pull that fits the screen; the result still carries the distance
// it missed by.
TEST_F(AimTest, APointOutOfReachIsReportedAsAMiss) {
    const glm::vec2 press = glm::vec2(camera->WorldToScreenPoint(pouch));
    const AimResult r = SolvePull(model, *camera, pouch, press, glm::vec3(-8.84f, 300.0f, 5.0f), glm::vec2(0.0f),
                                  glm::vec2(1079.0f, 1919.0f));
    EXPECT_FALSE(r.ok);
    EXPECT_GT(r.miss, 1.0f);
}

TEST_F(AimTest, TheDragStaysOnTheScreen) {
    // With the pouch near the bottom edge, little room is left to pull down.
    const glm::vec2 press = glm::vec2(camera->WorldToScreenPoint(pouch));
    // Leaves 40 pixels below the press, so drag.y may not go under -40.
    const glm::vec2 screenMin(0.0f, press.y - 40.0f);
    const AimResult r =
        SolvePull(model, *camera, pouch, press, glm::vec3(-8.84f, 7.5f, 5.0f), screenMin, glm::vec2(1079.0f, 1919.0f));
    // Whether the point was hit is not asked, since so short a pull may not reach it; the margin
    // is for float rounding.
    EXPECT_GE(press.y + r.drag.y, screenMin.y - 1e-3f);
}

}  // namespace
}  // namespace app::headless
