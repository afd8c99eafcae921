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

void Rigidbody::AddForce(glm::vec3 force, ForceMode mode) {
    if (isKinematic) return;
    if (mode == ForceMode::Impulse) {
        velocity += force * InverseMass();
    } else {
        force_ += force;
    }
}

void Rigidbody::MovePosition(glm::vec3 position) {
    pendingPosition_ = position;
    hasPendingPosition_ = true;
}

}  // namespace engine
