// The physics of a scene: integrates its rigid bodies each 0.02 s step, finds the trigger contacts
// that began in the step and delivers them in a fixed order, and answers ray casts.
//
// Wiring: `PhysicsWorld physics(scene);` is all it takes. The constructor adds the world to the
// scene's systems (a further scene.AddSystem(physics) is harmless: the world steps at most once per
// physics step of its scene) and makes it `PhysicsWorld::Of(scene)`, which is how colliders and
// bodies find it at Awake; those that awoke before the world existed join it when it is made.
// The world must not be ticked after it is gone: declare it after the scene it serves.
//
// One step, after every FixedUpdate:
//  1. Bodies integrate (see Rigidbody), in creation order; kinematic ones stay where their
//     transforms are.
//  2. Every pair of participating colliders that could make a contact (at least one of them a
//     trigger, at least one of them on a body, not both on the same body) is tested: a sphere of a
//     dynamic body is swept along its motion in the step, so it cannot pass through a thin trigger
//     unseen; other pairs are tested for overlap at the end of the step. A pair that touches in the
//     step and did not touch at the end of the previous step makes a contact.
//  3. Contacts are delivered after all of that, earliest time of impact first, then by creation
//     order of the two colliders. Just before its delivery, a contact whose colliders are no longer
//     both enabled and active is dropped (an earlier handler of the same step switched one off).
//     OnTriggerEnter(other) goes to every component of the trigger's object, then, if the trigger
//     belongs to a body on an ancestor object, to every component of that object; then the same
//     for the other collider (when both are triggers, the earlier made goes first). Components get
//     it whether or not they are enabled; an object that became inactive meanwhile gets nothing.
// Nothing is allocated in a step: the tables are reserved as colliders join.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/geometry.h"

namespace engine {

class Collider;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
};

class PhysicsWorld final : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world made for this scene, or null.
    static PhysicsWorld* Of(const Scene& scene);

    glm::vec3 gravity{0.0f, -9.81f, 0.0f};

    void PhysicsStep(Scene& scene) override;
    // One step of dt seconds, whatever the scene's clock says (benchmarks, tools).
    void Step(float dt);

    // The nearest participating collider of any kind, triggers included, hit within maxDistance;
    // a ray starting inside a volume hits it at distance 0. Equal distances: the earlier made wins.
    bool Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const;

    Scene& scene() const { return *scene_; }
    // Members in creation order.
    const std::vector<Collider*>& colliders() const { return colliders_; }
    const std::vector<Rigidbody*>& bodies() const { return bodies_; }
    // Pairs remembered as touching at the end of the latest step.
    std::size_t touchingPairCount() const { return touching_.size(); }

    // The pair table holds at most this many touching pairs; beyond it a pair is neither remembered
    // nor delivered (one line is logged), so nothing grows during play.
    static constexpr std::size_t MAX_TOUCHING_PAIRS = 16384;

private:
    friend class Collider;
    friend class Rigidbody;

    struct PairKey {
        std::uint64_t first;  // creation indices, first < second
        std::uint64_t second;
        auto operator<=>(const PairKey&) const = default;
    };
    // A collider as this step sees it.
    struct Member {
        Collider* collider;
        Rigidbody* body;
        Shape shape;             // at the end of the step
        glm::vec3 delta;         // motion of the volume in the step (zero unless the body is dynamic)
        bool swept;              // a sphere of a dynamic body
        SphereShape startSphere; // where a swept sphere began the step
        glm::vec3 boundsMin;     // box around the volume at the start and at the end of the step,
        glm::vec3 boundsMax;     // so most pairs are told apart without the exact test
    };
    struct Contact {
        float time;  // fraction of the step at which the pair first touched
        PairKey key;
        Collider* first;
        Collider* second;
    };

    void Register(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Collider& collider);
    void Unregister(Rigidbody& body);
    void ReserveForColliders();

    void Integrate(float dt);
    void GatherMembers();
    void FindContacts();
    void Deliver();
    void NoteFull();

    Scene* scene_;
    std::uint64_t sceneSerial_;
    bool registered_ = false;
    std::vector<Collider*> colliders_;
    std::vector<Rigidbody*> bodies_;
    std::vector<Member> members_;
    std::vector<PairKey> touching_;      // sorted; end of the latest step
    std::vector<PairKey> wasTouching_;   // sorted; end of the step before
    std::vector<Contact> contacts_;
    double lastStepTime_ = -1.0;
    bool reportedFull_ = false;
};

}  // namespace engine
