// The window's key events as the game's input: the back key from Escape (and the mouse's and the
// device's back buttons), and the UI's keys (Enter taps the focused or the default button, Tab
// and Shift+Tab move the focus). The window's loop hands every key event the translator gives it
// to FeedWindowKey before the frame it belongs to; pointers take the window's own path, through
// the screen's output mapping.
#pragma once

#include "engine/input/input_system.h"
#include "platform/os/sdl/window_events.h"

namespace app {

inline engine::Key GameKey(platform::WindowEvent::UiKey key) {
    using UiKey = platform::WindowEvent::UiKey;
    switch (key) {
        case UiKey::Submit: return engine::Key::Submit;
        case UiKey::FocusNext: return engine::Key::FocusNext;
        case UiKey::FocusPrevious: return engine::Key::FocusPrevious;
    }
    return engine::Key::Submit;
}

// False (and nothing fed) for an event that is not a key's.
inline bool FeedWindowKey(const platform::WindowEvent& event, engine::InputSystem& input) {
    using Kind = platform::WindowEvent::Kind;
    switch (event.kind) {
        case Kind::BackDown: input.KeyDown(engine::Key::Back); return true;
        case Kind::BackUp: input.KeyUp(engine::Key::Back); return true;
        case Kind::KeyDown: input.KeyDown(GameKey(event.key)); return true;
        case Kind::KeyUp: input.KeyUp(GameKey(event.key)); return true;
        default: return false;
    }
}

}  // namespace app
