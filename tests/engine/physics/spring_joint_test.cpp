// The spring joint through a real scene: a displaced body swings back and settles; a kinematic one
// is left alone.
#include "engine/physics/spring_joint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "platform/log/log.h"

namespace engine {
namespace {

constexpr float STEP = 0.02f;

class SpringJointTest : public ::testing::Test {
protected:
    // A pouch at rest at `rest`, gravity off; the joint takes its anchor from there at Awake.
    GameObject& Pouch(glm::vec3 rest) {
        GameObject& o = scene.CreateObject("pouch");
        o.transform().localPosition = rest;
        body = &o.AddComponent<Rigidbody>();
        body->useGravity = false;
        joint = &o.AddComponent<SpringJoint>();
        joint->spring = 60.0f;
        joint->damper = 1.5f;
        return o;
    }

    Scene scene;
    PhysicsWorld world{scene};
    Rigidbody* body = nullptr;
    SpringJoint* joint = nullptr;
};

TEST_F(SpringJointTest, DisplacedBodySwingsBackAndSettlesAtTheAnchor) {
    const glm::vec3 rest(0, 2, -1);
    GameObject& pouch = Pouch(rest);
    EXPECT_EQ(joint->anchor, rest);  // taken from the object at Awake
    pouch.transform().localPosition = rest + glm::vec3(0.8f, 0, -0.6f);

    // The largest distance from the anchor in each second must shrink, and the body must
    // pass the anchor (a spring, not a mere pull to the point).
    std::vector<float> peaks;
    bool crossed = false;
    for (int window = 0; window < 8; ++window) {
        float peak = 0.0f;
        for (int i = 0; i < 50; ++i) {
            scene.Tick(STEP);
            const glm::vec3 offset = pouch.transform().position() - rest;
            peak = std::max(peak, glm::length(offset));
            if (offset.x < -0.1f) crossed = true;
        }
        peaks.push_back(peak);
    }
    EXPECT_TRUE(crossed);
    for (std::size_t i = 1; i < peaks.size(); ++i) EXPECT_LT(peaks[i], peaks[i - 1]) << "window " << i;
    // Eight seconds at a damping time of 2 * mass / damper = 1.3 s: well below a centimetre.
    EXPECT_LT(glm::length(pouch.transform().position() - rest), 0.01f);
    EXPECT_LT(glm::length(body->velocity), 0.1f);
}

TEST_F(SpringJointTest, KinematicBodyIsLeftAloneUntilReleased) {
    const glm::vec3 rest(0, 0, 0);
    GameObject& pouch = Pouch(rest);
    body->isKinematic = true;
    const glm::vec3 held(0, -0.5f, -1.2f);  // drawn back and held
    pouch.transform().localPosition = held;
    for (int i = 0; i < 50; ++i) scene.Tick(STEP);
    EXPECT_EQ(pouch.transform().position(), held);
    EXPECT_EQ(body->velocity, glm::vec3(0.0f));
    EXPECT_EQ(body->accumulatedForce(), glm::vec3(0.0f));

    body->isKinematic = false;  // released: the first step pulls towards the anchor
    scene.Tick(STEP);
    EXPECT_GT(body->velocity.y, 0.0f);
    EXPECT_GT(body->velocity.z, 0.0f);
    EXPECT_NEAR(body->velocity.z, 60.0f * 1.2f * STEP, 1e-4);  // spring * stretch * dt, mass 1
}

TEST_F(SpringJointTest, AnchorSetBeforeAwakeIsKept) {
    GameObject& o = scene.CreateObject("pouch");
    {
        Scene::Construction block(scene);
        auto& b = o.AddComponent<Rigidbody>();
        b.useGravity = false;
        b.drag = 2.0f;
        auto& j = o.AddComponent<SpringJoint>();
        j.spring = 40.0f;
        j.SetAnchor({1, 1, 1});
    }
    for (int i = 0; i < 400; ++i) scene.Tick(STEP);
    const glm::vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 1e-2);
    EXPECT_NEAR(p.y, 1.0f, 1e-2);
    EXPECT_NEAR(p.z, 1.0f, 1e-2);
}

TEST_F(SpringJointTest, JointWithoutABodySaysSoOnce) {
    platform::ScopedLogCapture capture;
    GameObject& o = scene.CreateObject("loose");
    o.AddComponent<SpringJoint>();
    for (int i = 0; i < 5; ++i) scene.Tick(STEP);
    EXPECT_EQ(capture.Count("SpringJoint on 'loose' has no Rigidbody to pull."), 1);
}

}  // namespace
}  // namespace engine
