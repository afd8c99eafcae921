// The single bonus object: an extra stone (endless) or extra seconds (time challenge), taken by
// the first stone that touches it while the time has not run out.
#pragma once

#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class SpriteRenderer;
struct Sprite;
}  // namespace engine

namespace game {

class LevelController;

class Bonus : public Component {
public:
    enum class BonusType : std::int32_t { Stones = 0, Time = 1 };

    SpriteRenderer* spriteRenderer = nullptr;
    SpriteRenderer* shadeRenderer = nullptr;
    const Sprite* stoneDecor = nullptr;
    const Sprite* clockDecor = nullptr;
    const Sprite* stoneShade = nullptr;
    const Sprite* clockShade = nullptr;
    BonusType bonusType = BonusType::Stones;
    LevelController* levelController = nullptr;
    bool hit = false;
    glm::vec3 initialVector{1.4f};

    void Awake() override;
    void Start() override { SetInitialScale(); }
    void OnEnable() override { hit = false; }
    void OnDisable() override { SetInitialScale(); }
    void OnTriggerEnter(Collider& other) override;

    void SetType(BonusType type);
    void SetInitialScale() { transform().localScale = initialVector; }
};

}  // namespace game
