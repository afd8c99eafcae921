// Trigger and pick volumes attached to scene objects: spheres, boxes and capsules, sized in the
// object's local space and scaled by its world (lossy) scale.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/geometry.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

// A collider belongs to the body of the nearest ancestor-or-self object that has a Rigidbody (so
// several colliders on a body and its children make one compound body), or to no body (static).
// It takes part in trigger contacts and ray casts only while it is enabled, its object is active
// in the hierarchy and it has joined a physics world (at Awake, or when the world is made).
// Two colliders of which neither is a trigger never produce a contact: there are no solid contacts.
class Collider : public Component {
public:
    ~Collider() override;

    bool isTrigger = false;
    glm::vec3 center{0.0f};  // local offset of the volume from the object's origin

    // Found again after any change of the hierarchy, so a re-parented collider follows its new body.
    Rigidbody* attachedRigidbody() const;
    // The volume in world space, from the transform as it is now.
    virtual Shape WorldShape() const = 0;
    bool Participates() const;

    PhysicsWorld* world() const { return world_; }
    // Order of creation among all colliders; contacts of equal time are delivered in this order.
    std::uint64_t creationIndex() const { return creationIndex_; }

    // Joins the scene's physics world; a subclass that overrides Awake calls Collider::Awake.
    void Awake() override;

protected:
    Collider();
    // Absolute world scale, so that a mirrored object still has positive sizes.
    glm::vec3 WorldScale() const;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
    std::uint64_t creationIndex_;
    bool awake_ = false;
    mutable Rigidbody* body_ = nullptr;
    mutable std::uint64_t bodyVersion_ = ~std::uint64_t{0};
};

// Radius scaled by the largest axis of the world scale.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    Shape WorldShape() const override { return WorldSphere(); }
    SphereShape WorldSphere() const;
};

// size is the full edge length along each local axis.
class BoxCollider : public Collider {
public:
    glm::vec3 size{1.0f};
    Shape WorldShape() const override { return WorldBox(); }
    BoxShape WorldBox() const;
};

// height is the full length, caps included, along the local axis `direction` (0 x, 1 y, 2 z);
// radius is scaled by the larger of the two other axes of the world scale. A height below twice the
// radius makes a sphere.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    Shape WorldShape() const override { return WorldCapsule(); }
    CapsuleShape WorldCapsule() const;
};

}  // namespace engine
