// The window's events as the game's input: pointer 0 from the mouse or the first finger, the
// back key from Escape (and the mouse's and the device's back buttons), and the UI's keys (Enter
// taps the focused or the default button, Tab and Shift+Tab move the focus). The window's loop
// hands every event the translator gives it to FeedWindowEvent before the frame it belongs to.
#pragma once

#include "engine/input/input_system.h"
#include "platform/os/sdl/window_events.h"

namespace app {

// False for the events that are the app's own (closing, focus, visibility, size).
inline bool FeedWindowEvent(const platform::WindowEvent& event, engine::InputSystem& input) {
    using Kind = platform::WindowEvent::Kind;
    using UiKey = platform::WindowEvent::UiKey;
    auto key = [](UiKey k) {
        switch (k) {
            case UiKey::Submit: return engine::Key::Submit;
            case UiKey::FocusNext: return engine::Key::FocusNext;
            case UiKey::FocusPrevious: return engine::Key::FocusPrevious;
        }
        return engine::Key::Submit;
    };
    switch (event.kind) {
        case Kind::PointerDown: input.PointerDown(0, event.position); return true;
        case Kind::PointerMove: input.PointerMove(0, event.position); return true;
        case Kind::PointerUp: input.PointerUp(0, event.position); return true;
        case Kind::BackDown: input.KeyDown(engine::Key::Back); return true;
        case Kind::BackUp: input.KeyUp(engine::Key::Back); return true;
        case Kind::KeyDown: input.KeyDown(key(event.key)); return true;
        case Kind::KeyUp: input.KeyUp(key(event.key)); return true;
        default: return false;
    }
}

}  // namespace app
