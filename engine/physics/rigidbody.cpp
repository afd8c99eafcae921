/*
 * Stores forces and a requested position for the physics world's step but turns an impulse into
 * velocity at once; Awake joins the world only if the scene already has one.
 */
#include "engine/physics/rigidbody.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

namespace engine {

namespace {
std::uint64_t nextBodyIndex = 1;
}  // namespace

Rigidbody::Rigidbody() : creationIndex_(nextBodyIndex++) {}

Rigidbody::~Rigidbody() {
    if (world_) world_->Unregister(*this);
}

void Rigidbody::Awake() {
    awake_ = true;
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) world->Register(*this);
}

float Rigidbody::InverseMass() const { return 1.0f / std::max(mass, 1e-7f); }

glm::vec3 Rigidbody::VelocityChange(glm::vec3 impulse, float mass) { return impulse * (1.0f / std::max(mass, 1e-7f)); }

void Rigidbody::StepLinear(glm::vec3& position, glm::vec3& velocity, glm::vec3 acceleration, float drag, float dt) {
    velocity += acceleration * dt;
    // Dividing keeps the factor above 0 and at most 1, so strong drag slows the body but never
    // reverses it: drag 100 over 0.02 s leaves a third of the velocity.
    velocity *= 1.0f / (1.0f + std::max(drag, 0.0f) * dt);
    position += velocity * dt;
}

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (isKinematic) return;
    if (mode == ForceMode::Impulse) {
        velocity += VelocityChange(force, mass);
    } else {
        force_ += force;
    }
}

void Rigidbody::MovePosition(glm::vec3 position) {
    pendingPosition_ = position;
    hasPendingPosition_ = true;
}

}  // namespace engine
