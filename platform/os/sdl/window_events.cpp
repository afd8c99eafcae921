/*
 * Translates SDL's raw events into the app's plain ones, folding mouse and touch into a single
 * pointer and flipping positions to a bottom-left origin. Translate's result tells the caller
 * whether out holds an event or the window itself has to act. Between calls the translator
 * remembers who holds the pointer, what held keys went down as and whether the window is visible,
 * so events must arrive in SDL's order. SetSizes has to follow a size change, since pointer
 * positions are scaled by the sizes stored there.
 */
#include "platform/os/sdl/window_events.h"

#include <algorithm>

namespace platform {

// A 100 × 200 window with a 200 × 400 drawable has a scale of 2: point (10, 20) becomes (10.5,
// 20.5) × 2 = (21, 41), and the flip gives (21, 359). A zero window size counts as 1, so the
// division holds.
glm::vec2 WindowToDrawable(glm::vec2 windowPoint, glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    const glm::vec2 scale = glm::vec2(drawableSize) / glm::vec2(glm::max(windowSize, glm::ivec2(1)));
    // The point's pixel in window points, at its centre, then scaled: with a scale of 2 the
    // point's four drawable pixels share one centre, which is that point's middle.
    const glm::vec2 centre = (glm::floor(windowPoint) + 0.5f) * scale;
    return {centre.x, static_cast<float>(drawableSize.y) - centre.y};
}

// Values outside 0..1 land on the nearest edge. No half pixel is added: on a 200 × 400 drawable
// (1, 0) gives (200, 400), the corner itself.
glm::vec2 TouchToDrawable(glm::vec2 normalized, glm::ivec2 drawableSize) {
    const glm::vec2 n = glm::clamp(normalized, glm::vec2(0.0f), glm::vec2(1.0f));
    return {n.x * static_cast<float>(drawableSize.x), (1.0f - n.y) * static_cast<float>(drawableSize.y)};
}

void EventTranslator::SetSizes(glm::ivec2 windowSize, glm::ivec2 drawableSize) {
    windowSize_ = windowSize;
    drawableSize_ = drawableSize;
}

EventTranslator::Result EventTranslator::Pointer(WindowEvent::Kind kind, glm::vec2 position, WindowEvent& out) {
    out = {.kind = kind, .position = position};
    return Result::Event;
}

// Only a change is reported: MINIMIZED followed by HIDDEN gives one Minimized. SyncVisibility
// comes through here too, so what it reported is not repeated when SDL's own event arrives later.
EventTranslator::Result EventTranslator::Visibility(bool visible, WindowEvent& out) {
    if (visible == visible_) return Result::None;
    visible_ = visible;
    out = {.kind = visible ? WindowEvent::Kind::Restored : WindowEvent::Kind::Minimized};
    return Result::Event;
}

// out is written only when the result is Event; with any other result it keeps its old content.
EventTranslator::Result EventTranslator::Translate(const SDL_Event& event, WindowEvent& out) {
    using Kind = WindowEvent::Kind;
    switch (event.type) {
        case SDL_QUIT: out = {.kind = Kind::CloseRequested}; return Result::Event;

        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL's copy of a touch as a mouse click: the finger itself already counted.
            if (event.button.which == SDL_TOUCH_MOUSEID) return Result::None;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            // Handled before the pointer's owner is looked at, so back works even while a finger
            // or the left button is held.
            if (event.button.button == SDL_BUTTON_X1) {
                out = {.kind = down ? Kind::BackDown : Kind::BackUp};
                return Result::Event;
            }
            if (event.button.button != SDL_BUTTON_LEFT) return Result::None;
            const glm::vec2 at = WindowToDrawable({event.button.x, event.button.y}, windowSize_, drawableSize_);
            if (down) {
                // The press loses to a finger already down. Its release is then dropped below too,
                // because owner_ never became Mouse, so the app gets no unpaired PointerUp.
                if (owner_ != Owner::None) return Result::None;
                owner_ = Owner::Mouse;
                return Pointer(Kind::PointerDown, at, out);
            }
            if (owner_ != Owner::Mouse) return Result::None;
            owner_ = Owner::None;
            return Pointer(Kind::PointerUp, at, out);
        }
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || owner_ == Owner::Finger) return Result::None;
            return Pointer(Kind::PointerMove, WindowToDrawable({event.motion.x, event.motion.y}, windowSize_, drawableSize_),
                           out);

        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL's copy of a mouse click as a touch (only made when asked for): the click counted.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return Result::None;
            const glm::vec2 at = TouchToDrawable({event.tfinger.x, event.tfinger.y}, drawableSize_);
            // The finger id is compared together with its touch device, so a finger on another
            // device is not taken for the one holding the pointer.
            const bool ours = owner_ == Owner::Finger && event.tfinger.touchId == touch_ &&
                              event.tfinger.fingerId == finger_;
            if (event.type == SDL_FINGERDOWN) {
                if (owner_ != Owner::None) return Result::None;  // a second finger, or the mouse holds it
                owner_ = Owner::Finger;
                touch_ = event.tfinger.touchId;
                finger_ = event.tfinger.fingerId;
                return Pointer(Kind::PointerDown, at, out);
            }
            if (!ours) return Result::None;
            if (event.type == SDL_FINGERMOTION) return Pointer(Kind::PointerMove, at, out);
            // A second finger still down does not take over: the pointer stays free until a new
            // press.
            owner_ = Owner::None;
            return Pointer(Kind::PointerUp, at, out);
        }

        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const SDL_Keycode key = event.key.keysym.sym;
            if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
                if (event.key.repeat) return Result::None;
                out = {.kind = down ? Kind::BackDown : Kind::BackUp};
                return Result::Event;
            }
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            if (down && !event.key.repeat && (key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER)))) {
                return Result::ToggleFullscreen;
            }
            if (event.key.repeat) return Result::None;
            // Only an Enter that went down as the UI's comes up as the UI's (not Alt+Enter's).
            if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (down ? !alt : submitHeld_)) {
                submitHeld_ = down;
                out = {.kind = down ? Kind::KeyDown : Kind::KeyUp, .key = WindowEvent::UiKey::Submit};
                return Result::Event;
            }
            if (key == SDLK_TAB) {
                // Chosen on the press alone: with Shift let go before Tab, the release still
                // reports FocusPrevious, matching its KeyDown.
                if (down)
                    tabKey_ = (event.key.keysym.mod & KMOD_SHIFT) != 0 ? WindowEvent::UiKey::FocusPrevious
                                                                       : WindowEvent::UiKey::FocusNext;
                out = {.kind = down ? Kind::KeyDown : Kind::KeyUp, .key = tabKey_};
                return Result::Event;
            }
            return Result::None;
        }

        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST: out = {.kind = Kind::FocusLost}; return Result::Event;
                case SDL_WINDOWEVENT_FOCUS_GAINED: out = {.kind = Kind::FocusGained}; return Result::Event;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN: return Visibility(false, out);
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED: return Visibility(true, out);
                case SDL_WINDOWEVENT_EXPOSED:
                    // A request to draw is taken as a sign of being seen, so a hidden window
                    // reports Restored instead of Exposed.
                    if (!visible_) return Visibility(true, out);
                    out = {.kind = Kind::Exposed};
                    return Result::Event;
                case SDL_WINDOWEVENT_SIZE_CHANGED: return Result::SizeChanged;
                case SDL_WINDOWEVENT_MOVED: return Result::Moved;
                default: return Result::None;
            }

        default: return Result::None;
    }
}

}  // namespace platform
