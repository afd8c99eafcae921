/*
 * Keeps the state and the shown picture in step, and turns a held press into a single flip by
 * comparing it with the previous frame.
 */
#include "game/menus/toggle_button.h"

#include "engine/ui/widgets.h"

namespace game {

void ToggleButton::Awake() { button = gameObject().GetComponent<Button>(); }

void ToggleButton::Update() {
    const bool pressed = button && button->state() == Selectable::State::Pressed;
    if (pressed && !wasPressed_ && selfHandled) ApplyState();
    // Recorded even without selfHandled, so switching that on during a press does not flip the
    // button.
    wasPressed_ = pressed;
}

void ToggleButton::ApplyState() {
    if (state) {
        state = false;
        SetSprite(offSprite);
    } else {
        state = true;
        SetSprite(onSprite);
    }
}

void ToggleButton::SetOnState() {
    state = true;
    SetSprite(onSprite);
}

void ToggleButton::SetOffState() {
    state = false;
    SetSprite(offSprite);
}

void ToggleButton::SetSprite(const Sprite* sprite) {
    // Until Awake has found a Button, the object's own Image is used.
    Image* image = button ? button->targetGraphic : gameObject().GetComponent<Image>();
    if (image) image->sprite = sprite;
}

}  // namespace game
