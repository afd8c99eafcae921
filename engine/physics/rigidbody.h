// A body the physics world moves: mass, gravity, drag, velocities and forces; or, when kinematic,
// a body that only follows its transform and carries its colliders along.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"

namespace engine {

class PhysicsWorld;

enum class ForceMode {
    Force,    // newtons: accumulated and applied over the next physics step, then cleared
    Impulse,  // a change of momentum, applied at once: velocity += impulse / mass
};

// Each physics step of dt seconds, a dynamic body on an active object does, in this order:
//   v += (force / mass + gravity) * dt;  v *= 1 / (1 + drag * dt);  position += v * dt;
//   w *= 1 / (1 + angularDrag * dt);     rotation = turn(w * dt) * rotation.
// A kinematic body does not integrate: its velocities are kept but unused, forces are ignored.
// The body joins the physics world of its scene at Awake and leaves it when destroyed.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass = 1.0f;  // read as at least 1e-7
    bool useGravity = true;
    float drag = 0.0f;  // linear damping per second (negative is read as 0)
    float angularDrag = 0.05f;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};  // world axes, radians per second
    bool isKinematic = false;

    // Ignored on a kinematic body.
    void AddForce(glm::vec3 force, ForceMode mode = ForceMode::Force);

    // The world's own steps, for whatever must foresee a body's motion (the autoplay's aim):
    // the velocity an impulse adds to a body of this mass, and one step of the linear motion
    // above with this acceleration (force / mass + gravity).
    static glm::vec3 VelocityChange(glm::vec3 impulse, float mass);
    static void StepLinear(glm::vec3& position, glm::vec3& velocity, glm::vec3 acceleration, float drag, float dt);

    // Puts the body at this world position at the start of the next physics step (a kinematic body
    // may also simply move its transform). A dynamic body is placed there without a sweep.
    void MovePosition(glm::vec3 position);

    // Force gathered for the next step.
    glm::vec3 accumulatedForce() const { return force_; }
    PhysicsWorld* world() const { return world_; }
    std::uint64_t creationIndex() const { return creationIndex_; }

    // Joins the scene's physics world; a subclass that overrides Awake calls Rigidbody::Awake.
    void Awake() override;

private:
    friend class PhysicsWorld;
    float InverseMass() const;

    PhysicsWorld* world_ = nullptr;
    std::uint64_t creationIndex_;
    bool awake_ = false;
    glm::vec3 force_{0.0f};
    glm::vec3 pendingPosition_{0.0f};
    bool hasPendingPosition_ = false;
    // The pose at the start and at the end of the latest step, for the sweeps of its colliders.
    glm::vec3 stepStartPosition_{0.0f};
    glm::quat stepStartRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 stepEndPosition_{0.0f};
    glm::quat stepEndRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    bool steppedThisStep_ = false;
};

}  // namespace engine
