// The physics world through a real scene: integration, trigger enters and their order, ray casts.
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

// Scenes are built from objects with bodies and colliders, ticked at this fixed step, and then
// compared with closed forms, logged trigger enters or ray hits. PhysicsTest supplies a scene with
// a world attached, plus builders for common objects; table tests create their own pair per case
// so that nothing carries over. Logging components append to a shared vector, which turns the
// order of callbacks into a list that can be compared. Setup comes before the first tick, and
// since contacts are found during ticks, a change to a transform or a switch shows up in the log
// after the next one.
constexpr float STEP = 0.02f;

// Writes "<own object>:<other object>" for every enter it gets.
class EnterLog : public Component {
public:
    // Several logs may write to one vector, and that is what records the order across objects. The
    // vector is held by reference, so it has to stay alive as long as enters can arrive.
    explicit EnterLog(std::vector<std::string>& lines) : lines_(lines) {}
    void OnTriggerEnter(Collider& other) override {
        lines_.push_back(gameObject().name() + ":" + other.gameObject().name());
        others.push_back(&other);
    }
    // Keeps the colliders themselves, because the text lines cannot tell apart two colliders on
    // one object or two objects of the same name.
    std::vector<Collider*> others;

private:
    std::vector<std::string>& lines_;
};

class PhysicsTest : public ::testing::Test {
protected:
    // The position is local: with a parent it is relative to that parent's transform, otherwise it
    // is the world position.
    GameObject& Object(const std::string& name, glm::vec3 position, Transform* parent = nullptr) {
        GameObject& o = scene.CreateObject(name, parent);
        o.transform().localPosition = position;
        return o;
    }
    // A dynamic stone flying without gravity.
    GameObject& Stone(const std::string& name, glm::vec3 position, glm::vec3 velocity, float radius = 0.1f) {
        GameObject& o = Object(name, position);
        auto& body = o.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.velocity = velocity;
        o.AddComponent<SphereCollider>().radius = radius;
        o.AddComponent<EnterLog>(lines);
        return o;
    }
    // The size is the full edge length, so {1, 1, 1} reaches 0.5 from the centre on each side.
    BoxCollider& TriggerBox(GameObject& o, glm::vec3 size) {
        auto& box = o.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = true;
        return box;
    }
    // Ticks the fixture's scene. Tests that declare a local Scene have to tick that one
    // themselves, since this call would leave it standing still.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Tick(STEP);
    }

    Scene scene;
    // Constructing the world attaches it to the scene, so ticking the scene runs physics without a
    // further call. It is declared after the scene, which means it is built second and destroyed
    // first, while the scene it refers to still exists.
    PhysicsWorld world{scene};
    std::vector<std::string> lines;
};

// --- integration ----------------------------------------------------------------------------------

// Closed forms of v[n] = (v[n-1] + g dt) k, p[n] = p[n-1] + v[n] dt with k = 1 / (1 + drag dt).
struct Expected {
    glm::dvec3 position;
    glm::dvec3 velocity;
};
// Sums the discrete steps rather than using the continuous formula. For the first case, 50 steps
// from y = 2 at speed 5, gravity contributes -9.81 * 0.0004 * 1275 = -5.003, giving about 1.997.
// Continuous motion would give 2.095, far outside the tolerance, so the comparison also pins down
// that velocity is updated before position.
Expected Analytic(int n, double drag, glm::dvec3 g, glm::dvec3 v0, glm::dvec3 p0) {
    const double dt = STEP;
    // Without drag k is 1 and the general form below would divide by 1 - k = 0. The plain sum 1 +
    // 2 + ... + n = n(n + 1) / 2 takes its place.
    if (drag == 0.0) {
        return {p0 + double(n) * dt * v0 + g * (dt * dt * n * (n + 1) / 2.0), v0 + double(n) * dt * g};
    }
    const double k = 1.0 / (1.0 + drag * dt);
    const double kn = std::pow(k, n);
    const double geometric = k * (1.0 - kn) / (1.0 - k);  // k + k^2 + ... + k^n
    const glm::dvec3 v = kn * v0 + g * (dt * geometric);
    // Adds up the velocities of the n steps: v0 is weighted by the geometric sum, and gravity by
    // the sum of the partial geometric sums. For n = 1 the gravity factor k / (1 - k) * (1 - k)
    // reduces to k, the value after a single step.
    const glm::dvec3 sum = v0 * geometric + g * (dt * k / (1.0 - k) * (n - geometric));
    return {p0 + dt * sum, v};
}

struct IntegrationCase {
    const char* name;
    float drag;
    // When off, the world's gravity stays non-zero in the table, so a body that ignored the flag
    // would visibly fall.
    bool useGravity;
    glm::vec3 gravity;
    glm::vec3 velocity;
    int steps;
};

TEST_F(PhysicsTest, DynamicBodiesMatchTheDiscreteClosedForm) {
    const IntegrationCase cases[] = {
        {"falling, no drag", 0.0f, true, {0, -9.81f, 0}, {0, 5, 0}, 50},
        {"thrown, with drag", 0.5f, true, {0, -9.81f, 0}, {3, 2, 1}, 100},
        {"heavy drag, no gravity", 4.0f, false, {0, -9.81f, 0}, {-2, 0, 6}, 40},
        {"sideways world gravity", 1.0f, true, {2, 0, -1}, {0, 0, 0}, 75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        PhysicsWorld w(s);
        w.gravity = c.gravity;
        GameObject& o = s.CreateObject("body");
        o.transform().localPosition = {1, 2, 3};
        auto& body = o.AddComponent<Rigidbody>();
        body.drag = c.drag;
        body.useGravity = c.useGravity;
        body.velocity = c.velocity;
        for (int i = 0; i < c.steps; ++i) s.Tick(STEP);
        const Expected e = Analytic(c.steps, c.drag, c.useGravity ? glm::dvec3(c.gravity) : glm::dvec3(0.0),
                                    glm::dvec3(c.velocity), glm::dvec3(1, 2, 3));
        for (int axis = 0; axis < 3; ++axis) {
            // The body accumulates rounding in floats over as many as 100 steps, while the
            // reference is one evaluation in doubles; the tolerance covers that difference.
            EXPECT_NEAR(o.transform().position()[axis], e.position[axis], 2e-4) << "axis " << axis;
            EXPECT_NEAR(body.velocity[axis], e.velocity[axis], 2e-4) << "axis " << axis;
        }
    }
}

TEST_F(PhysicsTest, ImpulseActsAtOnceForceOverOneStep) {
    GameObject& o = Object("body", {0, 0, 0});
    auto& body = o.AddComponent<Rigidbody>();
    body.mass = 2.0f;
    body.useGravity = false;

    body.AddForce({10, 0, 0}, ForceMode::Impulse);
    // An impulse changes velocity by impulse / mass, 10 / 2 = 5, with no time step involved.
    EXPECT_FLOAT_EQ(body.velocity.x, 5.0f);  // before any step

    body.velocity = glm::vec3(0.0f);
    // Clears the impulse's effect so that the checks below measure the forces alone.
    body.AddForce({10, 0, 0});
    body.AddForce({0, 4, 0});  // forces of one step add up
    EXPECT_EQ(body.velocity, glm::vec3(0.0f));
    Steps(1);
    // A force acts for the length of one step: 10 / 2 * 0.02 = 0.1 in x. If it were not cleared
    // after use, the three later steps would raise this to 0.4.
    EXPECT_NEAR(body.velocity.x, 10.0f / 2.0f * STEP, 1e-6);
    EXPECT_NEAR(body.velocity.y, 4.0f / 2.0f * STEP, 1e-6);
    Steps(3);  // the force was used up by the first step
    EXPECT_NEAR(body.velocity.x, 10.0f / 2.0f * STEP, 1e-6);
    // The new velocity already moves the body in the step that applies the force, so four steps
    // count, not three: 4 * 0.1 * 0.02 = 0.008.
    EXPECT_NEAR(o.transform().position().x, 4 * 0.1f * STEP, 1e-6);
}

TEST_F(PhysicsTest, KinematicBodiesFollowTheirTransformOnly) {
    GameObject& o = Object("kinematic", {0, 1, 0});
    auto& body = o.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.velocity = {3, 0, 0};
    body.angularVelocity = {0, 2, 0};
    // Both force modes are tried, since one acts at once and the other waits for a step; neither
    // may change the velocity checked below.
    body.AddForce({100, 0, 0});
    body.AddForce({100, 0, 0}, ForceMode::Impulse);
    Steps(10);
    EXPECT_EQ(o.transform().position(), glm::vec3(0, 1, 0));
    EXPECT_EQ(o.transform().rotation(), glm::quat(1, 0, 0, 0));
    // The assigned velocity is kept although it moves nothing, and it becomes effective once the
    // body turns dynamic further down.
    EXPECT_EQ(body.velocity, glm::vec3(3, 0, 0));

    body.MovePosition({5, 1, 0});
    EXPECT_EQ(o.transform().position(), glm::vec3(0, 1, 0));  // taken up by the next step
    Steps(1);
    EXPECT_EQ(o.transform().position(), glm::vec3(5, 1, 0));

    // Turned dynamic, it integrates from where it is, and nothing stored up while kinematic acts.
    body.isKinematic = false;
    body.useGravity = false;
    body.angularVelocity = glm::vec3(0.0f);
    Steps(1);
    // One step at the retained speed of 3 adds 0.06 to x = 5. Anything left over from the earlier
    // force calls would show up in this position or in the velocity.
    EXPECT_NEAR(o.transform().position().x, 5.0f + 3.0f * STEP, 1e-5);
    EXPECT_FLOAT_EQ(body.velocity.x, 3.0f);
}

TEST_F(PhysicsTest, AngularVelocityTurnsTheBody) {
    GameObject& o = Object("spinner", {0, 0, 0});
    auto& body = o.AddComponent<Rigidbody>();
    body.useGravity = false;
    // Set explicitly so that the turning speed stays constant and the final angle is simply speed
    // times time.
    body.angularDrag = 0.0f;
    body.angularVelocity = {0, glm::half_pi<float>(), 0};  // a quarter turn per second about y
    // Fifty steps of 0.02 make one second, hence a quarter turn, which carries forward from +z
    // onto +x. The wrong sense of rotation would give x = -1.
    Steps(50);
    const glm::vec3 forward = o.transform().forward();
    EXPECT_NEAR(forward.x, 1.0f, 1e-4);
    EXPECT_NEAR(forward.z, 0.0f, 1e-4);
}

// --- trigger enters -------------------------------------------------------------------------------

struct TunnelCase {
    const char* name;
    float startZ;
    bool colliderOnChild;
    float wallYawDegrees;
};

// A stone of radius 0.1 at 40 units/s moves 0.8 per step, far more than the 0.01 thickness of the
// trigger plus its own width: only the sweep can see it pass.
TEST_F(PhysicsTest, FastStoneCannotTunnelThroughAThinTrigger) {
    std::vector<TunnelCase> cases;
    // Twelve starts spaced 0.067 apart spread over 0.737, nearly one step's travel of 0.8. The
    // wall therefore falls at different places between two step positions, including starts where
    // neither position touches it.
    for (int i = 0; i < 12; ++i) {
        cases.push_back({"on the body", -1.0f - 0.067f * i, false, 0.0f});
        cases.push_back({"on a child of the body", -1.0f - 0.067f * i, true, 0.0f});
        cases.push_back({"wall turned", -1.0f - 0.067f * i, false, 35.0f});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from z " + std::to_string(c.startZ));
        Scene s;
        PhysicsWorld w(s);
        std::vector<std::string> log;
        GameObject& stone = s.CreateObject("stone");
        stone.transform().localPosition = {0, 0, c.startZ};
        auto& body = stone.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.velocity = {0, 0, 40};
        // The child carries the same name as the body's object, so the expected log line is the
        // same wherever the collider sits.
        GameObject& holder = c.colliderOnChild ? s.CreateObject("stone", &stone.transform()) : stone;
        holder.AddComponent<SphereCollider>().radius = 0.1f;

        GameObject& wall = s.CreateObject("wall");
        wall.transform().localRotation = glm::angleAxis(glm::radians(c.wallYawDegrees), glm::vec3(0, 1, 0));
        auto& box = wall.AddComponent<BoxCollider>();
        box.size = {2, 2, 0.01f};
        box.isTrigger = true;
        // Just the wall has a log, so one contact gives one line, and a second line would mean a
        // repeated enter.
        wall.AddComponent<EnterLog>(log);

        for (int i = 0; i < 10; ++i) s.Tick(STEP);
        // Ten steps cover 8 units, so even the farthest start ends beyond z = 6. This shows that
        // the trigger let the stone pass and that the path really crossed the wall.
        ASSERT_GT(stone.transform().position().z, 1.0f);
        EXPECT_EQ(log, std::vector<std::string>{"wall:stone"});
    }
}

TEST_F(PhysicsTest, EnterFiresOnceWhileTouchingAndAgainAfterSeparating) {
    GameObject& mover = Object("mover", {0, 0, -3});
    mover.AddComponent<Rigidbody>().isKinematic = true;
    mover.AddComponent<SphereCollider>().radius = 0.5f;
    GameObject& zone = Object("zone", {0, 0, 0});
    TriggerBox(zone, {1, 1, 1});
    zone.AddComponent<EnterLog>(lines);

    Steps(3);
    EXPECT_TRUE(lines.empty());
    // The mover is placed by writing its transform directly, without MovePosition. Its sphere of
    // radius 0.5 now overlaps the zone, which reaches from -0.5 to 0.5.
    mover.transform().localPosition = {0, 0, 0.2f};
    Steps(5);
    mover.transform().localPosition = {0, 0.1f, 0.4f};  // moving inside changes nothing
    Steps(5);
    EXPECT_EQ(lines.size(), 1u);
    // The pair is still remembered while touching, and that memory is what keeps the following
    // steps from firing again.
    EXPECT_EQ(world.touchingPairCount(), 1u);
    mover.transform().localPosition = {0, 0, 3};
    Steps(2);
    // Separation has to remove the pair, or the return below would count as the same touch and add
    // no second line.
    EXPECT_EQ(world.touchingPairCount(), 0u);
    mover.transform().localPosition = {0, 0, 0};
    Steps(2);
    EXPECT_EQ(lines, (std::vector<std::string>{"zone:mover", "zone:mover"}));
}

// At origin, all overlapping: a kinematic body "a" (solid sphere) with a child trigger "aChild", a
// static solid "solid" and a static trigger "static". Contacts need a trigger and a body on either
// side, never two colliders of one body, never two statics.
TEST_F(PhysicsTest, OnlyPairsWithATriggerAndABodyMakeContacts) {
    GameObject& a = Object("a", {0, 0, 0});
    a.AddComponent<Rigidbody>().isKinematic = true;
    a.AddComponent<SphereCollider>();
    a.AddComponent<EnterLog>(lines);
    GameObject& aChild = Object("aChild", {0, 0, 0}, &a.transform());
    TriggerBox(aChild, {1, 1, 1});
    aChild.AddComponent<EnterLog>(lines);
    GameObject& solid = Object("solid", {0, 0, 0});
    solid.AddComponent<BoxCollider>();
    solid.AddComponent<EnterLog>(lines);
    GameObject& staticTrigger = Object("static", {0, 0, 0});
    staticTrigger.AddComponent<CapsuleCollider>().isTrigger = true;
    staticTrigger.AddComponent<EnterLog>(lines);
    Steps(3);
    // Four colliders form six pairs, of which three make contacts: a and aChild share a body, a
    // and solid have no trigger, solid and static have no body. Nothing moves, so creation order
    // decides the sequence. An enter on aChild is also passed to a, the object holding its body,
    // which explains the lines that begin with "a:" in the last two rows. Three steps without
    // repeats show that each contact is reported once.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "static:a", "a:static",                     // the trigger's side first
                         "aChild:solid", "a:solid", "solid:aChild",  // a body's trigger, a static solid
                         "aChild:static", "a:static", "static:aChild",  // two triggers: the earlier made first
                     }));
}

struct SwitchedOffCase {
    const char* name;
    // Plain function pointers are enough because the lambdas in the table capture nothing. Each
    // case gets the three objects and touches the one it is about.
    void (*switchOff)(GameObject& stone, GameObject& zone, GameObject& zoneParent);
    void (*switchOn)(GameObject& stone, GameObject& zone, GameObject& zoneParent);
};

TEST_F(PhysicsTest, DisabledOrInactiveCollidersTakePartInNothing) {
    const SwitchedOffCase cases[] = {
        {"trigger disabled", [](GameObject&, GameObject& z, GameObject&) { z.GetComponent<BoxCollider>()->SetEnabled(false); },
         [](GameObject&, GameObject& z, GameObject&) { z.GetComponent<BoxCollider>()->SetEnabled(true); }},
        {"stone collider disabled",
         [](GameObject& s, GameObject&, GameObject&) { s.GetComponent<SphereCollider>()->SetEnabled(false); },
         [](GameObject& s, GameObject&, GameObject&) { s.GetComponent<SphereCollider>()->SetEnabled(true); }},
        {"trigger object inactive", [](GameObject&, GameObject& z, GameObject&) { z.SetActive(false); },
         [](GameObject&, GameObject& z, GameObject&) { z.SetActive(true); }},
        {"trigger parent inactive", [](GameObject&, GameObject&, GameObject& p) { p.SetActive(false); },
         [](GameObject&, GameObject&, GameObject& p) { p.SetActive(true); }},
        {"stone inactive", [](GameObject& s, GameObject&, GameObject&) { s.SetActive(false); },
         [](GameObject& s, GameObject&, GameObject&) { s.SetActive(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        PhysicsWorld w(s);
        std::vector<std::string> log;
        GameObject& stone = s.CreateObject("stone");
        stone.AddComponent<Rigidbody>().isKinematic = true;
        stone.AddComponent<SphereCollider>().radius = 0.2f;
        GameObject& parent = s.CreateObject("parent");
        GameObject& zone = s.CreateObject("zone", &parent.transform());
        auto& box = zone.AddComponent<BoxCollider>();
        box.isTrigger = true;
        zone.AddComponent<EnterLog>(log);

        c.switchOff(stone, zone, parent);
        for (int i = 0; i < 3; ++i) s.Tick(STEP);
        // The shapes overlap from the beginning, so silence here comes from the switch and not
        // from distance.
        EXPECT_TRUE(log.empty());
        // Nothing is moved between the two halves. Switching on must produce a fresh enter, which
        // would fail to appear if the pair had been remembered as touching while it was off.
        c.switchOn(stone, zone, parent);
        for (int i = 0; i < 3; ++i) s.Tick(STEP);
        EXPECT_EQ(log, std::vector<std::string>{"zone:stone"});  // the same arrangement, switched on
    }
}

// The target has a kinematic body, its own box trigger and a child centre zone whose trigger is
// deeper, so a stone reaches the zone first within the same step.
class CentreZone : public Component {
public:
    // The target's box is passed in because this component sits on a child object and has to
    // switch off a collider on its parent.
    CentreZone(std::vector<std::string>& order, BoxCollider& targetBox) : order_(order), targetBox_(targetBox) {}
    void OnTriggerEnter(Collider& other) override {
        // Other visitors must leave the target's box enabled, so the name is checked before
        // anything changes.
        if (other.gameObject().name() != "stone") return;
        order_.push_back("centre");
        targetBox_.SetEnabled(false);  // a centre hit must not count as a plain hit as well
    }

private:
    std::vector<std::string>& order_;
    BoxCollider& targetBox_;
};

class TargetHits : public Component {
public:
    explicit TargetHits(std::vector<std::string>& order) : order_(order) {}
    // The order list takes stones alone, but others takes every collider, so its size also reveals
    // an unwanted contact with something else.
    void OnTriggerEnter(Collider& other) override {
        if (other.gameObject().name() == "stone") order_.push_back("target");
        others.push_back(&other);
    }
    std::vector<Collider*> others;

private:
    std::vector<std::string>& order_;
};

TEST_F(PhysicsTest, CentreZoneGetsTheStoneBeforeItsTargetAndTheTargetOnlyOnce) {
    std::vector<std::string> order;
    GameObject& target = Object("target", {0, 0, 5});
    target.AddComponent<Rigidbody>().isKinematic = true;
    BoxCollider& targetBox = TriggerBox(target, {2, 2, 0.2f});
    auto& targetHits = target.AddComponent<TargetHits>(order);
    GameObject& centre = Object("centre", {0, 0, 0}, &target.transform());
    BoxCollider& centreBox = TriggerBox(centre, {0.5f, 0.5f, 0.6f});
    // The zone has no body of its own; the kinematic body on the target serves both triggers. That
    // keeps the two triggers from reporting each other and lets the target hear the zone's
    // contacts.
    centre.AddComponent<CentreZone>(order, targetBox);

    // Starts at z 4 and moves 0.8 in the step: the zone's face (4.7) is met at 0.69 of the step,
    // the target's (4.9) at 0.94, so both contacts come from one step.
    GameObject& stone = Stone("stone", {0, 0, 4}, {0, 0, 40}, 0.15f);
    Steps(1);
    // The target's face is met when the stone's centre is at 4.75 and the stone ends at about 4.8.
    // It did get far enough, so the missing box contact is due to the box being switched off
    // during the step.
    ASSERT_GT(stone.transform().position().z, 4.75f);

    // The "target" entry does not come from the target's own box. It is the zone's contact passed
    // on to the object with the body, right after the zone itself was told. This needs contacts to
    // be checked again just before delivery, because the box is disabled while the step's enters
    // are being handed out.
    EXPECT_EQ(order, (std::vector<std::string>{"centre", "target"}));
    ASSERT_EQ(targetHits.others.size(), 1u);
    EXPECT_EQ(targetHits.others[0], stone.GetComponent<SphereCollider>());
    // The stone hears of the zone only: the target's own contact was dropped.
    ASSERT_EQ(stone.GetComponent<EnterLog>()->others.size(), 1u);
    EXPECT_EQ(stone.GetComponent<EnterLog>()->others[0], &centreBox);
    Steps(5);
    // The stone flies on through the disabled box for five more steps, and neither trigger may
    // report it again.
    EXPECT_EQ(order.size(), 2u);
}

struct OrderCase {
    const char* name;
    float firstZ;  // positions of the triggers, in the order they are made
    float secondZ;
    std::vector<std::string> expected;
};

TEST_F(PhysicsTest, ContactsOfOneStepArriveByTimeOfImpactThenCreationOrder) {
    // The faces lie 0.025 before the trigger centres and the stone's radius is 0.05, so the
    // trigger at 0.2 is met after 0.125 of the 0.8 moved, about 0.16 of the step, and the one at
    // 0.6 at about 0.66. Equal positions give equal times and leave creation order to decide.
    const OrderCase cases[] = {
        {"far one made first", 0.6f, 0.2f, {"second:stone", "first:stone"}},
        {"near one made first", 0.2f, 0.6f, {"first:stone", "second:stone"}},
        {"side by side", 0.4f, 0.4f, {"first:stone", "second:stone"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        PhysicsWorld w(s);
        std::vector<std::string> log;
        // The list runs in order, so "first" is created before "second" whatever their positions
        // are.
        for (auto [name, z] : {std::pair{"first", c.firstZ}, std::pair{"second", c.secondZ}}) {
            GameObject& o = s.CreateObject(name);
            o.transform().localPosition = {0, 0, z};
            auto& box = o.AddComponent<BoxCollider>();
            box.size = {1, 1, 0.05f};
            box.isTrigger = true;
            o.AddComponent<EnterLog>(log);
        }
        GameObject& stone = s.CreateObject("stone");
        auto& body = stone.AddComponent<Rigidbody>();
        body.useGravity = false;
        body.velocity = {0, 0, 40};  // 0 to 0.8 in one step, through both
        stone.AddComponent<SphereCollider>().radius = 0.05f;
        s.Tick(STEP);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(PhysicsTest, CollidersMadeBeforeTheWorldJoinItAndDestroyedOnesLeave) {
    Scene s;
    GameObject& zone = s.CreateObject("zone");
    zone.AddComponent<BoxCollider>().isTrigger = true;
    zone.AddComponent<EnterLog>(lines);
    GameObject& mover = s.CreateObject("mover");
    mover.transform().localPosition = {0, 0, -5};
    mover.AddComponent<Rigidbody>().isKinematic = true;
    mover.AddComponent<SphereCollider>();
    {
        // The world lives in an inner block, shorter than the scene, so its arrival and its
        // departure can both be observed on colliders that outlive it.
        PhysicsWorld w(s);
        EXPECT_EQ(PhysicsWorld::Of(s), &w);
        EXPECT_EQ(w.colliders().size(), 2u);
        mover.transform().localPosition = {0, 0, 0};
        s.Tick(STEP);
        EXPECT_EQ(lines, std::vector<std::string>{"zone:mover"});

        s.Destroy(zone);
        s.Tick(STEP);
        // The tick after Destroy gives the scene the chance to remove the object. The size is
        // asserted because the next line reads element 0.
        ASSERT_EQ(w.colliders().size(), 1u);
        EXPECT_EQ(&w.colliders()[0]->gameObject(), &mover);
    }
    EXPECT_EQ(PhysicsWorld::Of(s), nullptr);
    // The mover is still alive, so its collider must have been told that the world is gone rather
    // than keep a pointer to it.
    EXPECT_EQ(mover.GetComponent<SphereCollider>()->world(), nullptr);
}

TEST_F(PhysicsTest, AddingTheWorldAsASystemAgainDoesNotStepTwice) {
    // The fixture's world already runs with this scene. A second registration that took effect
    // would double the distance below from 0.2 to 0.4.
    scene.AddSystem(world);
    GameObject& o = Object("body", {0, 0, 0});
    auto& body = o.AddComponent<Rigidbody>();
    body.useGravity = false;
    body.velocity = {1, 0, 0};
    Steps(10);
    EXPECT_NEAR(o.transform().position().x, 10 * STEP, 1e-5);
}

// --- shapes and ray casts -------------------------------------------------------------------------

TEST_F(PhysicsTest, ColliderVolumesFollowPositionRotationAndWorldScale) {
    GameObject& parent = Object("parent", {1, 0, 0});
    parent.transform().localScale = {2, 2, 2};
    parent.transform().localRotation = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
    GameObject& child = Object("child", {0, 0, 1}, &parent.transform());
    // Multiplied by the parent's scale of 2 this gives a world scale of (2, 6, 1). Three different
    // factors make it visible which axis a volume uses.
    child.transform().localScale = {1, 3, 0.5f};

    auto& sphere = child.AddComponent<SphereCollider>();
    sphere.radius = 0.5f;
    // The offset is in local space and is scaled too: one unit up becomes 6. The quarter turn
    // about y leaves it vertical.
    sphere.center = {0, 1, 0};
    const SphereShape s = sphere.WorldSphere();
    EXPECT_NEAR(s.radius, 0.5f * 6.0f, 1e-5);  // the largest axis of the world scale (2, 6, 1)
    EXPECT_NEAR(s.center.x, 3.0f, 1e-5);       // (0,0,1) turned a quarter about y is (1,0,0), times 2
    EXPECT_NEAR(s.center.y, 6.0f, 1e-5);
    EXPECT_NEAR(s.center.z, 0.0f, 1e-5);

    auto& box = child.AddComponent<BoxCollider>();
    // Half of (1, 1, 2) is (0.5, 0.5, 1), and multiplied by (2, 6, 1) this gives the expected half
    // extents (1, 3, 1).
    box.size = {1, 1, 2};
    const BoxShape b = box.WorldBox();
    EXPECT_NEAR(b.halfExtents.x, 1.0f, 1e-5);
    EXPECT_NEAR(b.halfExtents.y, 3.0f, 1e-5);
    EXPECT_NEAR(b.halfExtents.z, 1.0f, 1e-5);

    auto& capsule = child.AddComponent<CapsuleCollider>();
    capsule.radius = 0.25f;
    capsule.height = 2.0f;
    capsule.direction = 2;  // local z: world scale 1 there, turned onto world x
    const CapsuleShape c = capsule.WorldCapsule();
    EXPECT_NEAR(c.radius, 0.25f * 6.0f, 1e-5);  // the larger of the other two axes
    // The height (1 after scaling) is below twice the radius: a sphere.
    EXPECT_NEAR(glm::length(c.b - c.a), 0.0f, 1e-5);

    // The scaled radius is now 0.6 and half the scaled height is 1, so the centre line reaches 1 -
    // 0.6 = 0.4 to either side of the middle. The height therefore includes the round ends.
    capsule.radius = 0.1f;
    const CapsuleShape longer = capsule.WorldCapsule();
    EXPECT_NEAR(std::abs(longer.b.x - longer.a.x), 2 * (1.0f - 0.6f), 1e-5);
    EXPECT_NEAR(longer.b.y - longer.a.y, 0.0f, 1e-5);
}

TEST_F(PhysicsTest, RaycastPicksTheNearestParticipatingCollider) {
    // The farthest object is made first, so taking the first collider found instead of the nearest
    // would fail.
    GameObject& far = Object("far", {0, 0, 7});
    far.AddComponent<BoxCollider>();
    GameObject& nearTrigger = Object("near", {0, 0, 3});
    nearTrigger.AddComponent<SphereCollider>().isTrigger = true;  // triggers are picked too
    GameObject& mid = Object("mid", {0, 0, 5});
    auto& capsule = mid.AddComponent<CapsuleCollider>();
    capsule.direction = 0;
    GameObject& aside = Object("aside", {3, 0, 1});
    aside.AddComponent<BoxCollider>();
    const Ray ray{.origin = {0, 0, 0}, .direction = {0, 0, 2}};  // not unit

    RaycastHit hit;
    ASSERT_TRUE(world.Raycast(ray, 100.0f, hit));
    EXPECT_EQ(hit.collider, nearTrigger.GetComponent<Collider>());
    // The distance is in world units although the direction has length 2: the sphere at z = 3 with
    // radius 0.5 is met at 2.5, not at 1.25.
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5);
    EXPECT_NEAR(hit.point.z, 2.5f, 1e-5);

    EXPECT_FALSE(world.Raycast(ray, 2.4f, hit));

    // An inactive object and, further down, a disabled collider both drop out at once, with no
    // tick in between, and the next one along the ray is returned.
    nearTrigger.SetActive(false);
    ASSERT_TRUE(world.Raycast(ray, 100.0f, hit));
    EXPECT_EQ(hit.collider, &capsule);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5);

    capsule.SetEnabled(false);
    ASSERT_TRUE(world.Raycast(ray, 100.0f, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &far);
    EXPECT_NEAR(hit.point.z, 6.5f, 1e-5);

    // From inside a volume: distance 0.
    ASSERT_TRUE(world.Raycast(Ray{.origin = {3, 0, 1}, .direction = {0, 0, 1}}, 10.0f, hit));
    EXPECT_EQ(&hit.collider->gameObject(), &aside);
    EXPECT_EQ(hit.distance, 0.0f);
}

}  // namespace
}  // namespace engine
