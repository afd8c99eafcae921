/*
 * Derives world-space shapes from local sizes and the object's transform, and ties each collider
 * to its scene's physics world. Awake joins the world if one exists and the destructor leaves it.
 * Shapes are computed on each call, so a moved transform needs no notice here; only the body
 * lookup is cached.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
std::uint64_t nextColliderIndex = 1;
}  // namespace

Collider::Collider() : creationIndex_(nextColliderIndex++) {}

Collider::~Collider() {
    if (world_) world_->Unregister(*this);
}

void Collider::Awake() {
    awake_ = true;
    // Without a world yet, awake_ alone stays set, and the PhysicsWorld constructor registers the
    // collider later.
    if (PhysicsWorld* world = PhysicsWorld::Of(scene())) world->Register(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    const std::uint64_t version = scene().structureVersion();
    // A null result is cached too, so a static collider searches its ancestors only once per
    // hierarchy version.
    if (bodyVersion_ != version) {
        body_ = gameObject().GetComponentInParent<Rigidbody>();
        bodyVersion_ = version;
    }
    return body_;
}

bool Collider::Participates() const { return world_ && enabled() && gameObject().activeInHierarchy(); }

glm::vec3 Collider::WorldScale() const { return glm::abs(transform().lossyScale()); }

SphereShape SphereCollider::WorldSphere() const {
    const glm::vec3 s = WorldScale();
    return SphereShape{.center = transform().TransformPoint(center),
                       .radius = std::abs(radius) * std::max({s.x, s.y, s.z})};
}

BoxShape BoxCollider::WorldBox() const {
    return BoxShape{.center = transform().TransformPoint(center),
                    .halfExtents = 0.5f * glm::abs(size) * WorldScale(),
                    .rotation = transform().rotation()};
}

CapsuleShape CapsuleCollider::WorldCapsule() const {
    const int axis = std::clamp(direction, 0, 2);
    const glm::vec3 s = WorldScale();
    const float r = std::abs(radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // With radius 0.5, height 2, direction 1 and scale (1, 3, 2), r is 0.5 * 2 = 1 and halfSegment
    // is 3 - 1 = 2.
    const float halfSegment = std::max(0.5f * std::abs(height) * s[axis] - r, 0.0f);
    glm::vec3 unit(0.0f);
    unit[axis] = 1.0f;
    const glm::vec3 mid = transform().TransformPoint(center);
    const glm::vec3 along = transform().rotation() * unit * halfSegment;
    return CapsuleShape{.a = mid - along, .b = mid + along, .radius = r};
}

}  // namespace engine
