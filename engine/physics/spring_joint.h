// Pulls the Rigidbody of its own object towards a fixed world point, like a damped spring: what
// brings the slingshot's pouch back to rest after a release.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Rigidbody;
class Transform;

// Each FixedUpdate, while the body is not kinematic, adds the force
//   -spring * (position - anchor) - damper * velocity
// to be applied in the physics step that follows. A kinematic body (the pouch while it is held)
// gets nothing, so no force is stored up for the moment it is let go.
class SpringJoint : public Component {
public:
    float spring = 10.0f;  // force per unit of stretch
    float damper = 0.2f;   // force per unit of speed
    // World position of the rest point. Unless SetAnchor was called first, Awake sets it to the
    // object's position.
    glm::vec3 anchor{0.0f};
    bool autoConfigureAnchor = true;
    // When set, the rest point is this transform's position at each step (a rest point that
    // moves with its parent, like a slingshot carried by the camera).
    const Transform* anchorTransform = nullptr;

    void SetAnchor(glm::vec3 world) {
        anchor = world;
        autoConfigureAnchor = false;
    }
    Rigidbody* body() const { return body_; }

    void Awake() override;
    void FixedUpdate() override;

private:
    Rigidbody* body_ = nullptr;
    bool reportedMissingBody_ = false;
};

}  // namespace engine
