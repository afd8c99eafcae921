#include "game/round/missed_collider.h"

#include "engine/animation/animation_clip.h"
#include "engine/physics/collider.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/hit.h"

namespace game {

void MissedCollider::Start() {
    missesPooler->Init("");
    missDelay = WaitSeconds{missClip ? missClip->length : 0.0f};
}

void MissedCollider::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Projectile)) return;
    Hit* mark = other.gameObject().GetComponent<Hit>();
    if (mark && (mark->hit || mark->missed)) return;
    // A stone can start inside the floor (a pull dragged far below the screen) and fly on into
    // the wall: it is one miss.
    if (mark) mark->missed = true;
    EventManager::TriggerEvent(Constants::EVENT_TARGET_MISSED);
    miss = missesPooler->GetPooledObject();
    if (!miss) return;
    miss->transform().SetPosition(other.transform().position());
    miss->SetActive(true);
    StartSequence(DestroyMiss(miss));
}

Sequence MissedCollider::DestroyMiss(GameObject* marker) {
    co_await missDelay;
    marker->SetActive(false);
}

}  // namespace game
