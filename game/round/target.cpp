/*
 * Reacts to a stone entering the target: marks the stone, passes the target's place on for the
 * star and the score, fires the events and hides everything. The target is reused, so its enable
 * and disable hooks reset part of its state, and SetShadow and SetBonus dress it again.
 */
#include "game/round/target.h"

#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "game/foundation/event_manager.h"
#include "game/round/hit.h"
#include "game/round/level_controller.h"
#include "game/stars_skins/stars_manager.h"

namespace game {

void Target::Awake() {
    if (GameObject* o = scene().FindWithTag(Tags::LevelController)) levelController = o->GetComponent<LevelController>();
    if (GameObject* o = scene().FindWithTag(Tags::StarsManager)) starsManager = o->GetComponent<StarsManager>();
    if (!spriteRenderer) spriteRenderer = gameObject().GetComponent<SpriteRenderer>();  // the scene may give its look
    boxCollider = gameObject().GetComponent<BoxCollider>();
    capsuleCollider = gameObject().GetComponent<CapsuleCollider>();
}

void Target::OnEnable() {
    if (spriteRenderer) spriteRenderer->SetEnabled(true);
}

void Target::OnDisable() { hasBonus = false; }

void Target::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Projectile)) return;
    // MissedCollider skips a stone with this mark, so a hit that flies on into the miss zone is
    // not counted as a miss too.
    if (Hit* mark = other.gameObject().GetComponent<Hit>()) mark->hit = true;
    // Stored before the events fire, so that their handlers find this target's place and not the
    // previous one's.
    const glm::vec3 p(transform().localPosition.x, transform().localPosition.y, 5.0f);
    if (starsManager) starsManager->startStarPosition = p;
    if (levelController) levelController->scoreSpawnPosition = p;
    EventManager::TriggerEvent(Constants::EVENT_TARGET_HIT);
    // Must come before the target is switched off, because OnDisable clears hasBonus.
    if (hasBonus) EventManager::TriggerEvent(Constants::EVENT_TARGET_BONUS);
    if (spriteRenderer) spriteRenderer->SetEnabled(false);
    if (customShade) customShade->SetActive(false);
    if (bonusObject) bonusObject->SetActive(false);
    // OnEnable brings back the sprite alone; nothing in this class enables the colliders again, so
    // reuse has to do that.
    if (boxCollider) boxCollider->SetEnabled(false);
    if (capsuleCollider) capsuleCollider->SetEnabled(false);
    gameObject().SetActive(false);
}

void Target::SetShadow(TargetShape shape) {
    if (customShade) customShade->SetActive(true);
    switch (shape) {
        case TargetShape::Square:
            if (shadeRenderer) shadeRenderer->sprite = shades[0];
            break;
        case TargetShape::Circle:
            if (shadeRenderer) shadeRenderer->sprite = shades[1];
            break;
        default:
            if (customShade) customShade->SetActive(false);  // pumpkins, snowmen, monsters: no shadow
            break;
    }
}

void Target::SetBonus(bool value) {
    hasBonus = value;
    if (bonusObject) bonusObject->SetActive(value);
}

}  // namespace game
