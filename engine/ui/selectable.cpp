/*
 * Holds the state of buttons and toggles and runs their taps, while the UI system sets the pressed
 * and focused flags. The look follows from that state when asked for, so changing a flag needs no
 * further update.
 */
#include "engine/ui/selectable.h"

#include "engine/core/game_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

Selectable::~Selectable() {
    if (system_) system_->Leave(*this);
}

Selectable::State Selectable::state() const {
    // Checked first, so a button disabled in mid-press shows as disabled at once.
    if (!interactable) return State::Disabled;
    if (pressed_) return State::Pressed;
    return focused_ ? State::Focused : State::Normal;
}

const SelectableLook& Selectable::look() const {
    switch (state()) {
        case State::Pressed: return pressedLook;
        case State::Disabled: return disabledLook;
        case State::Focused: return focusedLook;
        case State::Normal: break;
    }
    return normalLook;
}

void Selectable::Awake() {
    rect_ = gameObject().GetComponent<RectTransform>();
    if (!targetGraphic) targetGraphic = gameObject().GetComponent<Image>();
    // The back link lets the image find the look it has to show.
    if (targetGraphic) targetGraphic->lookOf_ = this;
}

void Selectable::OnEnable() {
    if (UiSystem* ui = UiSystem::Of(scene())) ui->Join(*this);
}

void Selectable::OnDisable() {
    if (system_) system_->Leave(*this);
    pressed_ = false;
}

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled() || !onClick) return false;
    if (oneTapPerShowing && tapped_) return false;
    // Recorded before the handler runs, so with oneTapPerShowing a click made from inside onClick
    // is refused.
    tapped_ = true;
    ++clicks_;
    onClick();
    return true;
}

void Button::OnEnable() {
    Selectable::OnEnable();
    tapped_ = false;
}

void Toggle::SetIsOnWithoutNotify(bool value) {
    isOn_ = value;
    ShowGraphic();
}

void Toggle::SetIsOn(bool value) {
    // Setting the current value again does nothing, so a handler that echoes its value back does
    // not loop.
    if (value == isOn_) return;
    SetIsOnWithoutNotify(value);
    if (onValueChanged) onValueChanged(value);
}

bool Toggle::Tap() {
    if (!interactable || !isActiveAndEnabled()) return false;
    SetIsOn(!isOn_);
    return true;
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    // Brings the graphic in line with isOn_, which may have been set before graphic was assigned.
    ShowGraphic();
}

void Toggle::ShowGraphic() const {
    if (graphic) graphic->SetEnabled(isOn_);
}

}  // namespace engine
