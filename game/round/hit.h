// The mark a stone carries once it has struck a target or a bonus, so the miss zone lets it pass.
#pragma once

#include "game/foundation/common.h"

namespace game {

class Hit : public Component {
public:
    bool hit = false;

    void Start() override { hit = false; }
    void OnEnable() override { hit = false; }
};

}  // namespace game
