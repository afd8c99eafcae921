// A pooled target: publishes the hit (and its star) when a stone enters it, then hides.
#pragma once

#include <array>
#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class BoxCollider;
class CapsuleCollider;
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class LevelController;
class StarsManager;

class Target : public Component {
public:
    // Square and Circle are the two shapes SetShadow has a picture for; for the rest it hides the
    // shade object.
    enum class TargetShape : std::int32_t {
        Square = 0,
        Circle = 1,
        Pumpkin = 2,
        Snowman = 3,
        Monster10 = 4,
        Monster11 = 5,
        Monster12 = 6,
        Monster13 = 7,
        Monster14 = 8,
        Monster15 = 9,
        Monster16 = 10,
    };

    GameObject* customShade = nullptr;
    GameObject* bonusObject = nullptr;
    SpriteRenderer* shadeRenderer = nullptr;
    // SetShadow reads this by fixed index, 0 for Square and 1 for Circle, so the order matters.
    std::array<const Sprite*, 2> shades{};  // square, circle
    // Awake looks this up only when it is still null, so a renderer assigned beforehand stays.
    SpriteRenderer* spriteRenderer = nullptr;
    // Either collider may be null; the hit code checks both before disabling them.
    BoxCollider* boxCollider = nullptr;
    CapsuleCollider* capsuleCollider = nullptr;
    LevelController* levelController = nullptr;
    StarsManager* starsManager = nullptr;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;

    void SetShadow(TargetShape shape);
    void SetBonus(bool value);
    bool HasBonus() const { return hasBonus; }

private:
    // Cleared on disable, so a reused target carries no bonus until SetBonus is called again.
    bool hasBonus = false;
};

}  // namespace game
