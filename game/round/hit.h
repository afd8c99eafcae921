// The marks a stone carries: it has struck a target or a bonus, so the miss zone lets it pass;
// or the miss zone has counted it, so it counts once however often it reaches the zone.
#pragma once

#include "game/foundation/common.h"

namespace game {

class Hit : public Component {
public:
    bool hit = false;
    bool missed = false;

    void Start() override { hit = missed = false; }
    void OnEnable() override { hit = missed = false; }
};

}  // namespace game
