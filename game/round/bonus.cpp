/*
 * A stone's touch marks that stone, hands the effect's position to the level controller and sends
 * the event that matches the bonus type. The bonus then deactivates itself, and enabling it again
 * makes it ready for another touch.
 */
#include "game/round/bonus.h"

#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "game/foundation/event_manager.h"
#include "game/round/hit.h"
#include "game/round/level_controller.h"

namespace game {

void Bonus::Awake() {
    if (GameObject* o = scene().FindWithTag(Tags::LevelController)) levelController = o->GetComponent<LevelController>();
    initialVector = glm::vec3(1.4f, 1.4f, 1.4f);
}

void Bonus::SetType(BonusType type) {
    bonusType = type;
    const bool time = type == BonusType::Time;
    if (spriteRenderer) spriteRenderer->sprite = time ? clockDecor : stoneDecor;
    if (shadeRenderer) shadeRenderer->sprite = time ? clockShade : stoneShade;
}

void Bonus::OnTriggerEnter(Collider& other) {
    if (!other.gameObject().CompareTag(Tags::Projectile) || hit) return;
    if (levelController && levelController->IsTimeOver()) return;
    if (Hit* mark = other.gameObject().GetComponent<Hit>()) mark->hit = true;
    // Stored before the event goes out, because the controller's handler places the effect at this
    // point.
    if (levelController)
        levelController->bonusEffectPosition = glm::vec3(transform().localPosition.x, transform().localPosition.y, 5.0f);
    // Set before the event, so another contact finds the bonus already taken.
    hit = true;
    EventManager::TriggerEvent(bonusType == BonusType::Time ? Constants::EVENT_BONUS_TIME_HIT
                                                            : Constants::EVENT_BONUS_STONE_HIT);
    gameObject().SetActive(false);
}

}  // namespace game
