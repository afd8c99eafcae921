// The bunny of the bunny mode: touched once by a stone or a target, it publishes its hit; while
// idle it sometimes plays its second idle.
#pragma once

#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class Animator;
}

namespace game {

class HashIDs;

class Bunny : public Component {
public:
    HashIDs* hash = nullptr;
    Animator* bunnyAnim = nullptr;
    GameObject* bunny = nullptr;
    std::int64_t currIdleTime = 0;  // wall-clock ticks; 0 is the minimum date
    std::int64_t prevIdleTime = 0;
    int idleTime = 3;
    bool hit = false;

    void OnEnable() override { ActivateBunny(true); }
    void FixedUpdate() override { RandomIdle(); }
    void OnTriggerEnter(Collider& other) override;

    void ActivateBunny(bool value);
    void RandomIdle();
};

}  // namespace game
