// The window itself, offscreen: SDL's events reach the app through PollEvent translated, the
// window's place is written when it closes, and a machine without a display is told so plainly.
#include "platform/os/sdl/sdl_window.h"
#include "platform/share/share_sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tests/platform/prefs/prefs_test_util.h"
#include "tests/support/offscreen_gl.h"
#include "tests/support/test_platform.h"
#include "platform/log/log.h"

namespace platform {
namespace {

using prefs_testing::TempDir;

// Opens windows through SDL and checks what the app gets from them: translated events, visibility,
// the remembered place, the error without a display, and which addresses may be opened. Tests that
// need a window get it from one offscreen helper and stop early when there is none. SDL's event
// queue and the environment belong to the whole process, so tests that push events empty the queue
// first, and the test that clears variables puts them back through a guard. The tests of the
// remembered place end a scope to close the window, since closing is what writes the file.
class ScopedUnsetEnv {
public:
    explicit ScopedUnsetEnv(const char* name) : name_(name) {
        // Copied into a string before unsetenv, as the pointer getenv returns may not survive a
        // change to the environment.
        if (const char* old = std::getenv(name)) old_ = old;
        ::unsetenv(name);
    }
    ~ScopedUnsetEnv() {
        // Only a variable that had a value is written back; a test that sets one that had none
        // must unset it itself.
        if (old_) ::setenv(name_, old_->c_str(), 1);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard, as a string literal
    // does.
    const char* name_;
    // Empty means the variable was not set, which is different from being set to an empty string.
    std::optional<std::string> old_;
};

WindowOpenResult OpenOffscreen(glm::ivec2 size, std::string statePath = {}) {
    WindowOpenResult opened =
        SdlWindow::Open({.size = size, .offscreen = true, .vsync = false, .statePath = std::move(statePath)});
    test_support::KeepGlDriverLoaded();
    return opened;
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in, and that has to be
// the test itself. Without a window the test is skipped, or fails where GlRequired() says so. The
// do-while makes it a single statement.
#define OPEN_OR_SKIP(result)                                                            \
    do {                                                                                \
        if (!(result).window) {                                                         \
            if (test_support::GlRequired()) FAIL() << (result).message;                 \
            GTEST_SKIP() << "no offscreen window on this machine: " << (result).message; \
        }                                                                               \
    } while (0)

TEST(SdlWindowTest, SdlEventsArriveTranslated) {
    WindowOpenResult opened = OpenOffscreen({90, 160});
    OPEN_OR_SKIP(opened);
    SdlWindow& window = *opened.window;
    EXPECT_EQ(window.drawableSize(), glm::ivec2(90, 160));
    EXPECT_STREQ(window.driver(), "offscreen");
    EXPECT_GT(window.refreshRate(), 0);

    // Opening can queue events of its own; they are emptied so that the next ones polled are those
    // pushed below.
    WindowEvent drained;
    while (window.PollEvent(drained)) {
    }
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = window.windowId();
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = 30;
    press.button.y = 40;
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);

    WindowEvent first, second, none;
    ASSERT_TRUE(window.PollEvent(first));
    EXPECT_EQ(first.kind, WindowEvent::Kind::PointerDown);
    // The centre of the pixel, counted from the bottom: x is 30 + 0.5 = 30.5 and y is 160 - 40 -
    // 0.5 = 119.5.
    EXPECT_EQ(first.position, glm::vec2(30.5f, 119.5f));
    ASSERT_TRUE(window.PollEvent(second));
    EXPECT_EQ(second.kind, WindowEvent::Kind::CloseRequested);
    EXPECT_FALSE(window.PollEvent(none));
    EXPECT_FALSE(window.WaitEvent(none, 20)) << "nothing more arrives";

    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = window.windowId();
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&focus), 1);
    WindowEvent woken;
    // The 5000 ms are only an upper bound: the event is already queued, so a passing test does not
    // wait them out.
    ASSERT_TRUE(window.WaitEvent(woken, 5000)) << "a waiting loop wakes for the event";
    EXPECT_EQ(woken.kind, WindowEvent::Kind::FocusLost);
}

// A "hidden" that no "shown" follows must not leave the game waiting for good: once the wait
// runs out, the window's own flags say it can be seen.
TEST(SdlWindowTest, AHiddenWindowThatIsShownWithoutSayingSoComesBack) {
    WindowOpenResult opened = OpenOffscreen({90, 160});
    OPEN_OR_SKIP(opened);
    SdlWindow& window = *opened.window;
    WindowEvent drained;
    while (window.PollEvent(drained)) {
    }
    SDL_Event hidden{};
    hidden.type = SDL_WINDOWEVENT;
    hidden.window.windowID = window.windowId();
    hidden.window.event = SDL_WINDOWEVENT_HIDDEN;
    ASSERT_EQ(SDL_PushEvent(&hidden), 1);
    WindowEvent event;
    ASSERT_TRUE(window.PollEvent(event));
    EXPECT_EQ(event.kind, WindowEvent::Kind::Minimized);
    EXPECT_FALSE(window.visible());
    // The pushed event only claimed that the window was hidden; SDL's own flags still say it is
    // shown. The rest of the test depends on that disagreement, so it is asserted first.
    ASSERT_EQ(SDL_GetWindowFlags(SDL_GetWindowFromID(window.windowId())) & SDL_WINDOW_HIDDEN, 0u);

    EXPECT_FALSE(window.PollEvent(event)) << "polling alone trusts the events";
    // No event is queued, so the 20 ms run out, and the Restored comes from the window's flags.
    ASSERT_TRUE(window.WaitEvent(event, 20));
    EXPECT_EQ(event.kind, WindowEvent::Kind::Restored);
    EXPECT_TRUE(window.visible());
    // The flags and visible() now agree, so another wait that runs out returns false instead of a
    // second Restored.
    EXPECT_FALSE(window.WaitEvent(event, 20)) << "a window that is seen waits as before";
}

TEST(SdlWindowTest, ClosingKeepsThePlaceAndTheNextOpenUsesIt) {
    TempDir dir;
    const std::string path = dir.File("tarvonix/window.state");
    {
        // The scope ends the window's life before LoadWindowState below, because the state is
        // written at closing.
        WindowOpenResult opened = OpenOffscreen({200, 300}, path);
        OPEN_OR_SKIP(opened);
    }
    const std::optional<WindowState> kept = LoadWindowState(path);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->rect.width, 200);
    EXPECT_EQ(kept->rect.height, 300);
    EXPECT_FALSE(kept->fullscreen);

    WindowOpenResult again = OpenOffscreen({0, 0}, path);
    OPEN_OR_SKIP(again);
    EXPECT_EQ(again.window->windowSize(), glm::ivec2(200, 300)) << "no size asked: the remembered one";
}

TEST(SdlWindowTest, FullscreenKeepsTheWindowedPlaceToReturnTo) {
    TempDir dir;
    const std::string path = dir.File("window.state");
    {
        WindowOpenResult opened = OpenOffscreen({200, 300}, path);
        OPEN_OR_SKIP(opened);
        SdlWindow& window = *opened.window;
        // Taken before the switch, as the place that fullscreen must not overwrite.
        const WindowRect windowed = window.state().rect;
        window.ToggleFullscreen();
        ASSERT_TRUE(window.fullscreen());
        WindowEvent e;
        // The switch can queue size and move events; the state is compared after they are handled,
        // so it would show if they had replaced the windowed place.
        while (window.PollEvent(e)) {
        }
        EXPECT_EQ(window.state(), (WindowState{windowed, true})) << "fullscreen remembers the windowed place";
        window.ToggleFullscreen();
        while (window.PollEvent(e)) {
        }
        EXPECT_FALSE(window.fullscreen());
        EXPECT_EQ(window.windowSize(), glm::ivec2(200, 300)) << "back at the windowed size";
        // Closes while in fullscreen, so the file has to hold both the flag and the windowed size,
        // 200 wide.
        window.SetFullscreen(true);
    }
    const std::optional<WindowState> kept = LoadWindowState(path);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->fullscreen);
    EXPECT_EQ(kept->rect.width, 200);
    WindowOpenResult again = OpenOffscreen({0, 0}, path);
    OPEN_OR_SKIP(again);
    EXPECT_TRUE(again.window->fullscreen()) << "the next launch starts in fullscreen";
}

TEST(SdlWindowTest, NoDisplayIsOneClearSentence) {
    // These variables lead SDL to a display or name its driver. Each guard restores its own when
    // the test ends, also when an ASSERT returns early.
    ScopedUnsetEnv display("DISPLAY");
    ScopedUnsetEnv wayland("WAYLAND_DISPLAY");
    ScopedUnsetEnv driver("SDL_VIDEODRIVER");
    ScopedUnsetEnv runtime("XDG_RUNTIME_DIR");
    test_support::KeepGlDriverLoaded();  // SDL's fallback driver loads and drops it
    // Nothing set at all, and an X display that is named but not there (SDL then falls back to
    // its drivers that show nothing).
    for (const char* x : {static_cast<const char*>(nullptr), ":1234"}) {
        if (x) ::setenv("DISPLAY", x, 1);
        ScopedLogCapture log;
        // Opened without the offscreen option that the helper sets, so a real display is asked
        // for.
        WindowOpenResult opened = SdlWindow::Open({.size = {90, 160}});
        ASSERT_EQ(opened.window, nullptr) << (x ? x : "no DISPLAY");
        EXPECT_EQ(opened.error, WindowError::NoDisplay);
        EXPECT_EQ(opened.message, "No display found; `tarvonix --headless --autoplay` plays without one.");
    }
    ::unsetenv("DISPLAY");
}

TEST(SdlWindowTest, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        const char* url;
        bool ok;
    };
    // Stricter than the URL standard: a scheme in capitals is valid there but refused here. The
    // other refusals are a missing host, other schemes, a space, a line break, a character before
    // the scheme, and an empty string.
    const Case cases[] = {
        {"https://example.org/privacy", true},
        {"http://example.org/?q=a&b=c#top", true},
        {"https://", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"HTTPS://EXAMPLE.ORG", false},
        {"https://example.org/ with space", false},
        {"https://example.org/\nsecond line", false},
        {"-https://example.org", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOpenableUrl(c.url), c.ok) << c.url;
    // The part before the letters is 20 characters long, so an address of 2020 characters passes
    // and one of 2120 does not: the limit lies between them.
    EXPECT_TRUE(IsOpenableUrl("https://example.org/" + std::string(2000, 'a')));
    EXPECT_FALSE(IsOpenableUrl("https://example.org/" + std::string(2100, 'a')));
}

// The same folder with its first letter escaped: not the form the game makes.
std::string NeedlessEscape(const std::string& uri) {
    const std::size_t at = uri.find_first_not_of('/', 7);
    char hex[4];
    // The buffer holds the percent sign, two digits and the closing zero. The cast keeps a byte
    // above 127 from turning into a negative number with more digits.
    std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(uri[at]));
    return uri.substr(0, at) + hex + uri.substr(at + 1);
}

// Only an existing folder's own file URI reaches the file manager; nothing here is opened.
TEST(SdlWindowTest, OnlyAnExistingFoldersFileUriIsOpenedAsAFolder) {
    WindowOpenResult opened = OpenOffscreen({90, 160});
    OPEN_OR_SKIP(opened);
    test_support::TempDir dir;
    dir.Write("new_item.png", "png");
    const std::string folder = FileUri(dir.path());
    ScopedLogCapture log;
    // In order: a file, a path that does not exist, the folder in another spelling, a web address,
    // an unescaped space, and the good folder with an encoded zero byte after it.
    for (const std::string& uri : {FileUri(dir.path() + "/new_item.png"), FileUri(dir.path() + "/missing"),
                                   NeedlessEscape(folder), std::string("https://example.org/"),
                                   std::string("file:///tmp/a b"), folder + "%00"}) {
        EXPECT_FALSE(opened.window->OpenFolderUri(uri)) << uri;
    }
    // Each of the six refusals leaves exactly one line in the log.
    EXPECT_EQ(log.lines.size(), 6u);
}

}  // namespace
}  // namespace platform
