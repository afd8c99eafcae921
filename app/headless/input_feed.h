// What a headless player (a script or the autoplay) can do: the inputs a finger gives, fed to
// the game before the next frame. Every input is traced and recorded as it is fed.
#pragma once

#include <glm/glm.hpp>
#include <string_view>

namespace app::headless {

class InputFeed {
public:
    virtual ~InputFeed() = default;
    // Pointer 0, screen pixels from the bottom-left.
    virtual void Press(glm::vec2 position) = 0;
    virtual void Move(glm::vec2 position) = 0;
    virtual void Release() = 0;  // where the pointer is
    // A tap on the centre of the button with this object name, fed to the input system as a touch
    // (down and up in the next frame's input phase, where the UI takes it as a player's tap);
    // false (and a warning logged) when the button is not up and interactable.
    virtual bool Click(std::string_view name) = 0;
    virtual void KeyBack() = 0;
    // Presses on the pouch where it is on screen now, drags by `drag` pixels in `seconds` (one
    // step per frame) and lets go in the frame after the last step; with 0 seconds the release
    // comes in the press's frame.
    virtual void Pull(glm::vec2 drag, float seconds) = 0;
    // A pull or a key press is still under way.
    virtual bool Busy() const = 0;
};

}  // namespace app::headless
