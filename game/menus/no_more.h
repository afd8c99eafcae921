// A notice that hides itself once its clip has played: the lottery shows it when no skin is left
// to win.
#pragma once

#include <optional>

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
}

namespace game {

class NoMore : public Component {
public:
    const AnimationClip* clip = nullptr;

    void OnEnable() override;

private:
    Sequence Disable();
    std::optional<WaitSeconds> waitTime;
};

}  // namespace game
