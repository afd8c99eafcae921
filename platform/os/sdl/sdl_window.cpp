/*
 * Owns an SDL window and its OpenGL context from opening to shutdown, and passes web addresses,
 * folders and clipboard text to the desktop. Open yields a finished window or an error with a
 * sentence for it. SDL's events go through the translator into Handle, which deals with
 * fullscreen, moves and sizes itself and fills in an event for the caller of PollEvent or
 * WaitEvent. The windowed rectangle is kept apart from the fullscreen flag, so leaving fullscreen
 * and the state saved at shutdown both have a normal place to return to.
 */
#include "platform/os/sdl/sdl_window.h"

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "platform/log/log.h"
#include "platform/share/share_sheet.h"

namespace platform {

namespace {

constexpr std::size_t kMaxUrlBytes = 2048;

// The caller must already have destroyed its window and context. SDL as a whole is shut down only
// when no other subsystem is still running.
WindowOpenResult Fail(WindowError error, std::string message) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
    return {nullptr, error, std::move(message)};
}

// SDL picks the pixel format when the window is created, so this must run before SDL_CreateWindow.
// The reset drops whatever was asked for earlier.
void AskForContext() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
#ifndef NDEBUG
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
#endif
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] != '\0';
}

// Whether a desktop session could be there: an X display, a Wayland display named or at its
// default socket, or a video driver chosen by hand. Asked before SDL starts, so a machine with
// none gets our one sentence and not the libraries' own complaints.
bool DisplayPossible() {
    if (Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER")) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st{};
    // Only an absolute runtime directory counts, and the socket just has to exist; whether a
    // compositor answers on it is found out by SDL's own start.
    return runtime && runtime[0] == '/' && ::stat((std::string(runtime) + "/wayland-0").c_str(), &st) == 0;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    if (url.size() > kMaxUrlBytes) return false;
    const bool web = url.starts_with("https://") || url.starts_with("http://");
    if (!web || url.size() <= std::string_view(url.starts_with("https://") ? "https://" : "http://").size()) {
        return false;
    }
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Refuses control characters, space and DEL. Bytes from 0x80 up pass, which needs the
        // unsigned cast: as a signed char they would be negative and fall under 0x20.
        if (byte <= 0x20 || byte == 0x7f) return false;
    }
    return true;
}

WindowOpenResult SdlWindow::Open(const WindowOptions& options) {
    if (!options.offscreen && !DisplayPossible()) {
        Log::Info("Neither DISPLAY nor WAYLAND_DISPLAY is set");
        return Fail(WindowError::NoDisplay, std::string(kNoDisplayMessage));
    }
    // The override priority is needed to beat an SDL_VIDEODRIVER set in the environment. The hint
    // is reset right after the start so that it does not stick to later ones.
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Touches arrive as touches; SDL's mouse copies of them are dropped by the translator.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (options.offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started != 0) {
        const std::string why = SDL_GetError();
        if (options.offscreen) {
            return Fail(WindowError::Failed, "The offscreen video driver did not start (" + why + ").");
        }
        Log::Info("SDL found no display: " + why);
        return Fail(WindowError::NoDisplay, std::string(kNoDisplayMessage));
    }
    // SDL falls back to drivers that show nothing; a window nobody sees is no display either,
    // unless someone chose that driver by hand.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!options.offscreen && !Set("SDL_VIDEODRIVER") && (driver == "offscreen" || driver == "dummy")) {
        Log::Info("SDL found no display, only its " + std::string(driver) + " driver");
        return Fail(WindowError::NoDisplay, std::string(kNoDisplayMessage));
    }

    // Displays whose bounds cannot be read or are empty are left out, so this list can end up
    // empty.
    std::vector<WindowRect> areas;
    for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 && r.w > 0 && r.h > 0) areas.push_back({r.x, r.y, r.w, r.h});
    }
    const std::optional<WindowState> remembered =
        options.statePath.empty() ? std::nullopt : LoadWindowState(options.statePath);
    const WindowRect place = PlaceWindow(remembered, areas, options.size);

    AskForContext();
    // With high DPI allowed, the drawable can have more pixels than the window has units, which is
    // why both sizes are tracked.
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Window* window = SDL_CreateWindow(options.title, place.x, place.y, place.width, place.height, flags);
    if (!window) {
        return Fail(WindowError::NoOpenGl,
                    std::string("This display gives no OpenGL window, which Tarvonix needs (") + SDL_GetError() + ").");
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) {
        // Copied before the cleanup below, whose SDL calls could replace the error text.
        const std::string why = SDL_GetError();
        if (context) SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window);
        return Fail(WindowError::NoOpenGl,
                    "Tarvonix needs OpenGL 3.3, which this computer's graphics driver does not give (" + why + ").");
    }

    std::unique_ptr<SdlWindow> self(new SdlWindow());
    // From here the destructor releases the window and context, so the remaining steps need no
    // cleanup of their own.
    self->window_ = window;
    self->context_ = context;
    self->offscreen_ = options.offscreen;
    self->statePath_ = options.statePath;
    if (!options.offscreen) SDL_SetWindowMinimumSize(window, kMinWindowSide, kMinWindowSide);

    // Adaptive vsync first (a late frame tears rather than waits a whole refresh), then plain.
    // Refusals are common (Xvfb refuses even 0) and harmless: the pacer caps the rate anyway.
    if (options.vsync) {
        if (SDL_GL_SetSwapInterval(-1) == 0) self->swapInterval_ = -1;
        else if (SDL_GL_SetSwapInterval(1) == 0) self->swapInterval_ = 1;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    // SDL reports a rate of 0 when it does not know it; the member then keeps its initial value.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
        self->refreshRate_ = mode.refresh_rate;
    }

    self->ReadSizes();
    // The window manager may have placed the window elsewhere, so the next line replaces the
    // requested position with the real one. This must happen before any switch to fullscreen.
    self->windowed_ = {place.x, place.y, self->windowSize_.x, self->windowSize_.y};
    SDL_GetWindowPosition(window, &self->windowed_.x, &self->windowed_.y);
    // A size given in the options outranks the remembered fullscreen.
    if (remembered && remembered->fullscreen && options.size.x <= 0) self->SetFullscreen(true);
    Log::Info(std::string("Window: ") + std::to_string(self->drawableSize_.x) + " x " +
              std::to_string(self->drawableSize_.y) + " pixels on " + self->driver() + ", " +
              std::to_string(self->refreshRate_) + " Hz, swap interval " + std::to_string(self->swapInterval_));
    return {std::move(self), WindowError::None, {}};
}

// The state is saved first, then things go in the reverse order of Open: the context is unbound
// before it is deleted, and the window outlives it.
SdlWindow::~SdlWindow() {
    if (!statePath_.empty()) SaveWindowState(statePath_, state());
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

const char* SdlWindow::driver() const {
    const char* name = SDL_GetCurrentVideoDriver();
    return name ? name : "?";
}

void SdlWindow::ReadSizes() {
    SDL_GetWindowSize(window_, &windowSize_.x, &windowSize_.y);
    SDL_GL_GetDrawableSize(window_, &drawableSize_.x, &drawableSize_.y);
    translator_.SetSizes(windowSize_, drawableSize_);
}

// Records the rectangle only while the window is in its normal state, so a minimized, maximized or
// fullscreen one never replaces the place to return to.
void SdlWindow::RememberWindowedPlace() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (fullscreen_ || (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN_DESKTOP))) return;
    if (restoring_) return;  // still the fullscreen rectangle, on its way back
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

WindowState SdlWindow::state() const { return {windowed_, fullscreen_}; }

void SdlWindow::SetFullscreen(bool on) {
    if (on == fullscreen_) return;
    // Must come before the switch, while SDL still reports the windowed rectangle. If the switch
    // fails, the flag stays as it was.
    if (on) RememberWindowedPlace();
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning(std::string("The window cannot change to ") + (on ? "fullscreen" : "windowed") + ": " +
                     SDL_GetError());
        return;
    }
    fullscreen_ = on;
    if (!on) {
        // Without a window manager (Xvfb) nothing puts the window back; with one, this agrees.
        restoring_ = true;
        SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
}

// Returns true only when out holds an event for the caller; whatever was dealt with here, or means
// nothing, gives false and the callers go on to the next event.
bool SdlWindow::Handle(const SDL_Event& event, WindowEvent& out) {
    switch (translator_.Translate(event, out)) {
        case EventTranslator::Result::Event: return true;
        case EventTranslator::Result::ToggleFullscreen: ToggleFullscreen(); return false;
        case EventTranslator::Result::Moved: RememberWindowedPlace(); return false;
        case EventTranslator::Result::SizeChanged: {
            const glm::ivec2 before = drawableSize_;
            ReadSizes();
            // Cleared before RememberWindowedPlace, which would otherwise return early and miss
            // the restored rectangle.
            if (!fullscreen_) restoring_ = false;  // the first new size after leaving fullscreen
            RememberWindowedPlace();
            // The caller hears of a resize only when the pixel size differs, so a repeated size
            // event causes no needless work.
            if (drawableSize_ == before) return false;
            out = {.kind = WindowEvent::Kind::Resized, .size = drawableSize_};
            return true;
        }
        case EventTranslator::Result::None: return false;
    }
    return false;
}

bool SdlWindow::PollEvent(WindowEvent& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (Handle(event, out)) return true;
    }
    return false;
}

bool SdlWindow::WaitEvent(WindowEvent& out, int timeoutMs) {
    if (PollEvent(out)) return true;
    // The deadline is fixed once, so events handled internally do not stretch the wait: with a
    // timeout of 100 ms and such an event after 40, the next wait gets 60. A timeout of zero or
    // less only polls.
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        const Uint64 now = SDL_GetTicks64();
        // Checked before the subtraction below, which is unsigned and would wrap to a huge wait
        // once the deadline had passed.
        if (now >= deadline) return ShownWithoutEvent(out);
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, static_cast<int>(deadline - now))) return ShownWithoutEvent(out);
        if (Handle(event, out)) return true;
    }
}

// A hidden window waits on events to be shown again; when the display never sends the one that
// says so (a window manager that maps it silently, a hide and show in one go), the window's own
// flags are the truth, or the game would wait for good.
bool SdlWindow::ShownWithoutEvent(WindowEvent& out) {
    // Nothing to correct while the translator already counts the window as visible; an ordinary
    // timeout then ends in false.
    if (translator_.visible()) return false;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    const bool shown = (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
    return shown && translator_.SyncVisibility(true, out) == EventTranslator::Result::Event;
}

void SdlWindow::Present() { SDL_GL_SwapWindow(window_); }

bool SdlWindow::OpenUrl(std::string_view url) const {
    if (!IsOpenableUrl(url)) {
        Log::Warning("Refused to open an address that is not a plain web address");
        return false;
    }
    // A string_view need not end in a zero byte, so SDL gets a copy that does.
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        Log::Warning(std::string("Cannot open the address: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlWindow::OpenFolderUri(std::string_view uri) const {
    const std::optional<std::string> path = FileUriPath(uri);
    struct stat st{};
    // The order matters: the path is used only once it is known to exist, and st only after stat
    // succeeded. Rebuilding the address from the path and comparing lets through just the one
    // spelling FileUri produces. stat follows links, so a link to a folder passes.
    if (uri.size() > kMaxUrlBytes || !path || FileUri(*path) != uri || ::stat(path->c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        Log::Warning("Refused to open an address that is not a folder's file address");
        return false;
    }
    if (SDL_OpenURL(std::string(uri).c_str()) != 0) {
        Log::Warning(std::string("Cannot open the folder: ") + SDL_GetError());
        return false;
    }
    return true;
}

bool SdlWindow::SetClipboardText(std::string_view text) const {
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

std::string SdlWindow::ClipboardText() const {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    // SDL allocates the returned text and the caller must release it with SDL_free, hence the copy
    // first. A null result gives an empty string.
    SDL_free(text);
    return out;
}

}  // namespace platform
