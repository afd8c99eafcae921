/*
 * Turns the distance from a rest point into a damped pull, queued on the object's Rigidbody at
 * each FixedUpdate for the world's next step to apply.
 */
#include "engine/physics/spring_joint.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "platform/log/log.h"

namespace engine {

void SpringJoint::Awake() {
    body_ = gameObject().GetComponent<Rigidbody>();
    if (autoConfigureAnchor) anchor = transform().position();
}

void SpringJoint::FixedUpdate() {
    if (!body_) {
        // The body may have been added after the joint, outside a construction block.
        body_ = gameObject().GetComponent<Rigidbody>();
        if (!body_) {
            if (!reportedMissingBody_) {
                reportedMissingBody_ = true;
                platform::Log::Error("SpringJoint on '" + gameObject().name() + "' has no Rigidbody to pull.");
            }
            return;
        }
    }
    if (body_->isKinematic) return;
    if (anchorTransform) anchor = anchorTransform->position();
    const glm::vec3 stretch = transform().position() - anchor;
    // The damper term opposes the velocity: with spring 10, damper 0.2, a stretch of 2 and an
    // outward speed of 5, the force is -20 - 1 = -21.
    body_->AddForce(-spring * stretch - damper * body_->velocity);
}

}  // namespace engine
