// The game's window (SDL2) with its OpenGL 3.3 core context, or an offscreen context with no
// display for tests and headless pictures. Knows nothing of the game: the app polls plain
// events, draws with a device made on the current context, presents, and paces.
//
//   platform::WindowOptions options{.size = asked, .statePath = platform::DefaultWindowStatePath()};
//   platform::WindowOpenResult opened = platform::SdlWindow::Open(options);
//   if (!opened.window) { print opened.message; return 1; }    // one sentence, NoDisplay included
//   SdlWindow& window = *opened.window;
//   auto device = engine::GlRenderDevice::Create(window.drawableSize(), &error);
//   platform::FramePacer pacer(window.refreshRate());
//   for (;;) {
//       for (WindowEvent e; window.PollEvent(e);) { ... Resized: device->SetScreenSize(e.size) }
//       if (!window.visible()) { WindowEvent e; if (window.WaitEvent(e, 250)) ...; pacer.Reset(); continue; }
//       ... draw the frame through the device ...
//       window.Present();
//       pacer.Wait();
//   }
//   device.reset();   // before the window: it needs the window's context current
//
// Main thread only (SDL's rule for video and events). One window at a time.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "platform/os/sdl/window_events.h"
#include "platform/os/sdl/window_state.h"

namespace platform {

struct WindowOptions {
    const char* title = "Tarvonix";
    glm::ivec2 size{0};      // asked for (--size WxH); 0: the remembered size, or the default
    bool offscreen = false;  // SDL's offscreen driver: needs no display, shows nothing
    bool vsync = true;       // false: swaps do not wait (benchmarks); the pacer still caps
    std::string statePath;   // the remembered state's file; empty: nothing remembered
};

enum class WindowError : std::uint8_t {
    None,
    NoDisplay,  // no X11 or Wayland display could be opened
    NoOpenGl,   // no OpenGL 3.3 core context on this display
    Failed,     // anything else (SDL's own failure)
};

// The one sentence the app prints when there is no display.
inline constexpr std::string_view kNoDisplayMessage =
    "No display found; `tarvonix --headless --autoplay` plays without one.";

class SdlWindow;
struct WindowOpenResult {
    std::unique_ptr<SdlWindow> window;  // null on failure
    WindowError error = WindowError::None;
    std::string message;  // one sentence for the player when window is null
};

class SdlWindow {
public:
    // Starts SDL's video, places the window (remembered place, else portrait 9:16 as tall as fits,
    // centred), makes its GL context current and asks for vsync (adaptive, then plain).
    static WindowOpenResult Open(const WindowOptions& options);
    // Keeps the window's place (when a state path was given), then closes the context, the
    // window and SDL's video.
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // The next event for the app, false when none is waiting. F11 and Alt+Enter are handled here
    // (the app sees the Resized that follows).
    bool PollEvent(WindowEvent& out);
    // Sleeps until an event for the app arrives or timeoutMs passes (false then): the loop's way to
    // wait while minimized, hidden or paused without spinning.
    bool WaitEvent(WindowEvent& out, int timeoutMs);

    // Shows the frame drawn into the default framebuffer. With the offscreen driver this returns
    // before the frame is rendered: time frames with the device's Finish.
    void Present();

    glm::ivec2 drawableSize() const { return drawableSize_; }  // GL pixels
    glm::ivec2 windowSize() const { return windowSize_; }      // window points
    // The display's refresh rate in Hz, 60 when the display does not say.
    int refreshRate() const { return refreshRate_; }
    // The swap interval granted: -1 adaptive, 1 vsync, 0 none.
    int swapInterval() const { return swapInterval_; }
    bool visible() const { return translator_.visible(); }
    bool offscreen() const { return offscreen_; }
    // "x11", "wayland", "offscreen": for the log.
    const char* driver() const;

    bool fullscreen() const { return fullscreen_; }
    void SetFullscreen(bool on);  // desktop fullscreen; the windowed place is kept to return to
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    // The windowed place and the fullscreen choice, as they would be remembered now.
    WindowState state() const;

    // Opens an http or https address in the desktop's browser, through SDL (which starts
    // xdg-open itself, no shell); any other address, one with spaces or control characters, or
    // one over 2 KiB is refused.
    bool OpenUrl(std::string_view url) const;
    // Shows a local folder, given as a file URI (percent-encoded, as FileUri makes it), in the
    // desktop's file manager through SDL; refused unless the URI names an existing folder.
    bool OpenFolderUri(std::string_view uri) const;
    // The desktop's clipboard (none offscreen: false and empty).
    bool SetClipboardText(std::string_view text) const;
    std::string ClipboardText() const;  // empty when the clipboard holds no text

    std::uint32_t windowId() const { return SDL_GetWindowID(window_); }  // for synthetic SDL events

private:
    SdlWindow() = default;
    void ReadSizes();
    void RememberWindowedPlace();
    bool Handle(const SDL_Event& event, WindowEvent& out);
    bool ShownWithoutEvent(WindowEvent& out);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    EventTranslator translator_;
    glm::ivec2 windowSize_{0};
    glm::ivec2 drawableSize_{0};
    WindowRect windowed_;
    int refreshRate_ = 60;
    int swapInterval_ = 0;
    bool fullscreen_ = false;
    bool restoring_ = false;  // left fullscreen, the windowed size not back yet
    bool offscreen_ = false;
    std::string statePath_;
};

// Whether a URL may be handed to the desktop (the rule OpenUrl applies).
bool IsOpenableUrl(std::string_view url);

}  // namespace platform
