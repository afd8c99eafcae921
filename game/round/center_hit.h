// A target's centre zone: announces a bull's-eye and shuts the target's outer volumes, so the
// same stone reaches the target once, through this zone.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class BoxCollider;
class CapsuleCollider;
}  // namespace engine

namespace game {

class LevelController;

class CenterHit : public Component {
public:
    BoxCollider* parentBoxCollider = nullptr;
    CapsuleCollider* parentCapsuleCollider = nullptr;
    LevelController* levelController = nullptr;

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace game
