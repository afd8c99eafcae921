/*
 * The wait is built once from the clip, in Start or on a close that comes earlier, and later
 * closes reuse it. The closing mark stays set until the window is enabled again.
 */
#include "game/menus/simple_window.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "game/effects/sound_fx.h"

namespace game {

void SimpleWindow::BuildWait() {
    if (waitBuilt_) return;
    waitTime = WaitSeconds{clip ? clip->length : 0.0f};
    waitBuilt_ = true;
}

void SimpleWindow::Start() { BuildWait(); }

void SimpleWindow::CloseWindow() {
    BuildWait();
    if (soundFX) soundFX->PlayButtonSound();
    if (anim) anim->SetTrigger(outTrigger);
    closing_ = true;
    StartSequence(DisableWindow());
}

Sequence SimpleWindow::DisableWindow() {
    co_await waitTime;
    gameObject().SetActive(false);
}

}  // namespace game
