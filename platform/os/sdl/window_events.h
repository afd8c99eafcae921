// The window's events as the app polls them, and their translation from SDL's: plain kinds, one
// pointer (pointer 0, driven by the mouse or by the first finger), positions in drawable pixels
// from the bottom-left corner, the engine's screen space.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <glm/glm.hpp>

namespace platform {

struct WindowEvent {
    enum class Kind : std::uint8_t {
        PointerDown,     // pointer 0 pressed (left button or the first finger) at position
        PointerMove,     // pointer 0 moved, pressed or not
        PointerUp,       // pointer 0 released at position
        BackDown,        // Escape, the mouse's back button, the AC Back key (no repeats)
        BackUp,
        KeyDown,         // one of the UI's keys (key): Enter, Tab, Shift+Tab (no repeats)
        KeyUp,
        CloseRequested,  // the window's close button, or the session asked the game to quit
        FocusLost,
        FocusGained,
        Minimized,       // minimized or hidden: nothing of the window can be seen
        Restored,        // visible again
        Exposed,         // the window must be drawn again (it was covered, or its picture lost)
        Resized,         // the drawable is now size pixels
    };
    // The UI's keys: Enter (or the keypad's, without Alt) taps the focused or default button; Tab
    // and Shift+Tab move the focus.
    enum class UiKey : std::uint8_t { Submit, FocusNext, FocusPrevious };
    Kind kind = Kind::PointerMove;
    UiKey key = UiKey::Submit;  // KeyDown, KeyUp
    glm::vec2 position{0.0f};  // pointer events: drawable pixels, origin bottom-left, y up
    glm::ivec2 size{0};        // Resized
};

// A point in window coordinates (points, origin top-left, y down; a pixel's corner) to the
// centre of the drawable pixel under it, origin bottom-left, y up. High-DPI drawables have more
// pixels than the window has points.
glm::vec2 WindowToDrawable(glm::vec2 windowPoint, glm::ivec2 windowSize, glm::ivec2 drawableSize);
// A finger's normalized position (0..1 across the window, y down) to drawable pixels, bottom-left.
glm::vec2 TouchToDrawable(glm::vec2 normalized, glm::ivec2 drawableSize);

// Turns SDL events into window events; it keeps what it needs across events (who holds the
// pointer, whether the window is visible). The window feeds it every event it polls.
class EventTranslator {
public:
    enum class Result : std::uint8_t {
        None,              // nothing for the app
        Event,             // out holds an event for the app
        ToggleFullscreen,  // F11 or Alt+Enter: the window acts, the app hears of the resize
        SizeChanged,       // the window must read its sizes and call SetSizes (then report Resized)
        Moved,             // the window's position changed (for the remembered state)
    };

    void SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize);
    Result Translate(const SDL_Event& event, WindowEvent& out);

    bool visible() const { return visible_; }
    // What the window's own flags say, for when no event told us (see SdlWindow::WaitEvent).
    Result SyncVisibility(bool visible, WindowEvent& out) { return Visibility(visible, out); }
    bool pointerDown() const { return owner_ != Owner::None; }

private:
    enum class Owner : std::uint8_t { None, Mouse, Finger };
    Result Pointer(WindowEvent::Kind kind, glm::vec2 position, WindowEvent& out);
    Result Visibility(bool visible, WindowEvent& out);

    glm::ivec2 windowSize_{1};
    glm::ivec2 drawableSize_{1};
    Owner owner_ = Owner::None;
    SDL_TouchID touch_ = 0;
    SDL_FingerID finger_ = 0;
    bool visible_ = true;
    WindowEvent::UiKey tabKey_ = WindowEvent::UiKey::FocusNext;  // what the held Tab went down as
    bool submitHeld_ = false;
};

}  // namespace platform
