// The settings window: the sound switch, which mirrors the profile's effects volume, and its
// close. The switch is set from the profile the first time the window opens, and afterwards only
// by SetSound.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class AnimationClip;
class Animator;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class SoundFX;
class ToggleButton;

class Settings : public Component {
public:
    HashIDs* hash = nullptr;
    Animator* anim = nullptr;
    const AnimationClip* clip = nullptr;
    SoundFX* soundFX = nullptr;
    ToggleButton* soundButton = nullptr;
    GameManager* GM = nullptr;

    void Start() override;
    void SetSound();
    void CloseSettings();
    bool closing() const { return closing_; }

    void OnEnable() override { closing_ = false; }

private:
    Sequence DisableSettings();
    void BuildWait();
    WaitSeconds waitTime;
    bool waitBuilt_ = false;
    bool closing_ = false;
};

}  // namespace game
