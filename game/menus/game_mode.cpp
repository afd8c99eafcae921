/*
 * Keeps the chosen game mode, its button marks and the shared cursor in step. Selecting a button
 * stores its mode in the game manager and hangs the cursor under that button, so the cursor's
 * parent tells a later click which button to unmark. GameModes does the same from the stored mode
 * when the window opens, setting all three buttons at once.
 */
#include "game/menus/game_mode.h"

#include "engine/animation/animator.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "platform/analytics/analytics.h"

namespace game {

// May run many times: the icon is set once, and each reference is looked up only while it is still
// null, so one that was not found is tried again at the next call.
void GameMode::Initialize() {
    if (!set) {
        if (iconImage) iconImage->sprite = iconSprite;
        set = true;
    }
    if (!GM) GM = GameManager::Instance();
    if (!soundFX) {
        if (GameObject* o = scene().FindWithTag(Tags::SoundFX)) soundFX = o->GetComponent<SoundFX>();
    }
    if (!hash) {
        if (GameObject* o = scene().FindWithTag(Tags::LevelController)) hash = o->GetComponent<HashIDs>();
    }
}

void GameMode::SetSelected(bool val) {
    if (val) {
        if (frameImage) frameImage->sprite = selectedSprite;
        cursor = scene().FindWithTag(Tags::ModeCursor);
        // The first selection in a scene without a cursor creates it; the tag lets the other
        // buttons find the same object.
        if (!cursor) {
            cursor = &scene().CreateObject(std::string(Tags::ModeCursor));
            cursor->SetTag(std::string(Tags::ModeCursor));
        }
        // A plain change of parent: the cursor stays where it is in the world.
        const glm::vec3 at = cursor->transform().position();
        cursor->transform().SetParent(&transform());
        cursor->transform().SetPosition(at);
        // Fetched here as well, so a selection made before Initialize() still reaches the game
        // manager.
        if (!GM) GM = GameManager::Instance();
        GM->SetMode(mode);
        Animate();
    } else if (frameImage) {
        frameImage->sprite = unSelectedSprite;
    }
    if (checkMark) checkMark->gameObject().SetActive(val);
    selected = val;
}

void GameMode::Animate() {
    if (anim && hash) anim->SetTrigger(hash->gameModeTrigger);
}

// A click on the chosen button does nothing, so the mode is not stored again and no sound plays.
void GameMode::OnClick() {
    if (selected) return;
    // The previous button must be unmarked before SetSelected(true) below, which moves the cursor
    // under this one and so loses the trace of the old parent.
    if (GameObject* c = scene().FindWithTag(Tags::ModeCursor)) {
        cursor = c;
        if (Transform* parent = c->transform().parent())
            if (auto* previous = parent->gameObject().GetComponent<GameMode>()) previous->SetSelected(false);
    }
    if (soundFX) soundFX->PlaySelectSound();
    SetSelected(true);
}

void GameModes::Awake() { GM = GameManager::Instance(); }

void GameModes::SetSelectedMode() {
    // Initialize() comes before any SetSelected(), because Animate() does nothing until the
    // trigger ids have been found.
    for (GameMode* m : {modeEndless, modeTime, modeBunny})
        if (m) m->Initialize();
    if (!modeEndless || !modeTime || !modeBunny) return;
    // Exactly one button is selected for a known mode; for any other value the marks stay as they
    // were.
    switch (GM->mode) {
        case Constants::MODE_ENDLESS:
            modeEndless->SetSelected(true);
            modeTime->SetSelected(false);
            modeBunny->SetSelected(false);
            break;
        case Constants::MODE_TIME:
            modeEndless->SetSelected(false);
            modeTime->SetSelected(true);
            modeBunny->SetSelected(false);
            Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_MODE_TIME);
            break;
        case Constants::MODE_BUNNY:
            modeEndless->SetSelected(false);
            modeTime->SetSelected(false);
            modeBunny->SetSelected(true);
            Application::services().analytics->LogEvent(Constants::ANALYTIC_EVENT_MODE_BUNNY);
            break;
        default: break;
    }
}

}  // namespace game
