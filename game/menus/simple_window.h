// A window whose exit trigger is chosen by whoever opens it (credits, high scores, game modes,
// consent). Closing plays the button sound and the exit, then deactivates the window once its
// clip's length has passed.
#pragma once

#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class Animator;
}  // namespace engine

namespace game {

class SoundFX;

class SimpleWindow : public Component {
public:
    Animator* anim = nullptr;
    const AnimationClip* clip = nullptr;
    SoundFX* soundFX = nullptr;
    std::int32_t outTrigger = 0;

    void Start() override;
    void SetTrigger(int trigger) { outTrigger = trigger; }
    void CloseWindow();
    bool closing() const { return closing_; }

    void OnEnable() override { closing_ = false; }

private:
    Sequence DisableWindow();
    void BuildWait();
    WaitSeconds waitTime;
    bool waitBuilt_ = false;
    bool closing_ = false;
};

}  // namespace game
