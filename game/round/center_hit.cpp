/*
 * A stone entering the zone stores the effect's position with the level controller, switches off
 * the target's outer colliders and then sends the centre event.
 */
#include "game/round/center_hit.h"

#include "engine/physics/collider.h"
#include "game/foundation/event_manager.h"
#include "game/round/level_controller.h"

namespace game {

void CenterHit::Awake() {
    if (GameObject* o = scene().FindWithTag(Tags::LevelController)) levelController = o->GetComponent<LevelController>();
}

void CenterHit::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Projectile)) return;
    const Transform* parent = transform().parent();
    const glm::vec3 local = parent ? parent->localPosition : glm::vec3(0.0f);
    // The controller's handler reads this position, so it is stored before the event. The parent's
    // position is used because the zone's own is relative to the target.
    if (levelController) levelController->centerShotPosition = glm::vec3(local.x, local.y, 5.0f);
    if (parentBoxCollider) parentBoxCollider->SetEnabled(false);
    if (parentCapsuleCollider) parentCapsuleCollider->SetEnabled(false);
    EventManager::TriggerEvent(Constants::EVENT_TARGET_HIT_CENTER);
}

}  // namespace game
