/*
 * Flipping the sound switch changes the button and the effects volume together, while closing
 * triggers the exit animation and deactivates the window after the clip's length. The wait is
 * built once, by Start or by an earlier close.
 */
#include "game/menus/settings.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "game/menus/toggle_button.h"

namespace game {

void Settings::BuildWait() {
    if (waitBuilt_) return;
    waitTime = WaitSeconds{clip ? clip->length : 0.0f};
    waitBuilt_ = true;
}

void Settings::Start() {
    BuildWait();
    if (!GM) GM = GameManager::Instance();
    if (!soundButton) return;
    if (GM->IsSoundOn()) soundButton->SetOnState();
    else soundButton->SetOffState();
}

void Settings::SetSound() {
    if (!soundButton) return;
    if (!GM) GM = GameManager::Instance();
    // The button's own state decides the direction, so it is read before a setter changes it.
    if (soundButton->state) {
        soundButton->SetOffState();
        GM->SetSfxVolume(false);
    } else {
        soundButton->SetOnState();
        GM->SetSfxVolume(true);
    }
}

void Settings::CloseSettings() {
    BuildWait();
    if (soundFX) soundFX->PlayButtonSound();
    if (anim && hash) anim->SetTrigger(hash->settingsOutTrigger);
    // Stays true until OnEnable, so a window still playing its exit can be told from an open one.
    closing_ = true;
    StartSequence(DisableSettings());
}

Sequence Settings::DisableSettings() {
    co_await waitTime;
    gameObject().SetActive(false);
}

}  // namespace game
