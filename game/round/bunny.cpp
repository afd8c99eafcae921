/*
 * The first stone or target to touch the bunny plays the damage animation and publishes the hit;
 * later touches are ignored until ActivateBunny(true) clears the flag.
 */
#include "game/round/bunny.h"

#include "engine/animation/animator.h"
#include "engine/physics/collider.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/hash_ids.h"
#include "platform/clock/clock.h"

namespace game {

void Bunny::ActivateBunny(bool value) {
    if (bunny) bunny->SetActive(value);
    if (value) hit = false;
}

void Bunny::RandomIdle() {
    if (!bunny || !bunny->activeInHierarchy()) return;
    currIdleTime = Application::services().clock->NowTicks();
    // The product is computed in 64 bits, as tick counts can outgrow an int. With idleTime 3,
    // three seconds must pass between two tries.
    if (currIdleTime - prevIdleTime < static_cast<std::int64_t>(idleTime) * platform::kTicksPerSecond) return;
    // Restarted whether or not the second idle plays, so an unlucky draw waits the full interval
    // again.
    prevIdleTime = currIdleTime;
    if (bunnyAnim && bunnyAnim->GetCurrentAnimatorStateInfo(0).shortNameHash == hash->bunnyIdle1State &&
        Random::Range(0, 100) < 50)
        bunnyAnim->SetTrigger(hash->bunnyIdle2Trigger);
}

void Bunny::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Projectile) && !other.gameObject().CompareTag(Tags::Target)) return;
    if (hit) return;
    hit = true;
    if (bunnyAnim) bunnyAnim->SetTrigger(hash->bunnyDamageTrigger);
    EventManager::TriggerEvent(Constants::EVENT_BUNNY_HIT);
}

}  // namespace game
