// What a player can tap on the canvas: buttons and toggles. Each has normal, pressed and
// disabled looks shown by its target image; the UI system decides when it is pressed.
#pragma once

#include <functional>
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Image;
class RectTransform;
class UiSystem;
struct Sprite;

struct SelectableLook {
    const Sprite* sprite = nullptr;  // null: the image's own sprite
    glm::vec4 color{1.0f};           // multiplies the image's colour
};

class Selectable : public Component {
public:
    enum class State { Normal, Pressed, Disabled, Focused };

    ~Selectable() override;

    bool interactable = true;
    Image* targetGraphic = nullptr;  // found on its own object at Awake when not set
    SelectableLook normalLook;
    SelectableLook pressedLook{nullptr, {0.78f, 0.78f, 0.78f, 1.0f}};
    SelectableLook disabledLook{nullptr, {0.78f, 0.78f, 0.78f, 0.5f}};
    // While the keyboard's focus is on it (Tab), so Enter's target can be seen.
    SelectableLook focusedLook{nullptr, {0.84f, 0.84f, 0.84f, 1.0f}};
    // Enter taps it when no button has the focus and it is the topmost default one a tap
    // could reach (a window's confirm button, the main panel's play).
    bool isDefault = false;

    // Disabled when not interactable; Pressed while a pointer that went down on it is over it;
    // Focused while it has the keyboard's focus.
    State state() const;
    bool focused() const { return focused_; }
    const SelectableLook& look() const;
    RectTransform* rectTransform() const { return rect_; }

    // Tapped: a press and a release on it, which the UI system turns into this call. Does
    // nothing (false) unless it is active, enabled and interactable.
    virtual bool Tap() = 0;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    RectTransform* rect_ = nullptr;
    UiSystem* system_ = nullptr;
    bool pressed_ = false;  // set by the UI system
    bool focused_ = false;  // set by the UI system
};

class Button : public Selectable {
public:
    std::function<void()> onClick;
    // For a button that starts something meant to run once (a round, a pause): from its first
    // tap it takes no further tap until its object is shown again.
    bool oneTapPerShowing = false;
    // The tap's action; false (nothing run) on a button that is not up and interactable, or that
    // has had its one tap.
    bool Click();
    bool Tap() override { return Click(); }
    bool tapped() const { return tapped_; }
    // Taps that ran onClick.
    unsigned clicks() const { return clicks_; }

    void OnEnable() override;

private:
    unsigned clicks_ = 0;
    bool tapped_ = false;
};

// A switch: a tap flips isOn; the graphic (a check mark) shows while it is on.
class Toggle : public Selectable {
public:
    Image* graphic = nullptr;
    std::function<void(bool)> onValueChanged;

    bool isOn() const { return isOn_; }
    // Sets the value and tells onValueChanged when it changed.
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);
    bool Tap() override;

    void OnEnable() override;

private:
    void ShowGraphic() const;
    bool isOn_ = false;
};

}  // namespace engine
