// SDL's events as the game hears them: one pointer from mouse or finger (never both for one
// tap), drawable pixels from the bottom-left, the three back keys, and plain window events.
#include "platform/os/sdl/window_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

using Kind = WindowEvent::Kind;
using Result = EventTranslator::Result;

// Feeds hand-made SDL events to an EventTranslator, without a window, and compares what comes out
// with the expected lists. Small builders fill in the fields a test needs and leave the rest zero.
// Feed passes each event through one translator and sorts the results into events for the app and
// actions for the window. The translator remembers between events who holds the pointer, which
// keys went down and whether the window can be seen, so the order of feeding matters and a new
// Feed starts from nothing.
SDL_Event MouseButton(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// A `which` of 0 stands for a real mouse here; SDL_TOUCH_MOUSEID marks a motion that SDL made from
// a finger.
SDL_Event MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// x and y are fractions of the window, 0 to 1 from the top-left, not window points as for the
// mouse. The finger's id and the device's id together say which finger it is.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID finger = 1, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// A `repeat` other than 0 marks a key-down sent again because the key is being held.
SDL_Event Key(bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

// The window's id stays 0, as these tests do not tell windows apart.
SDL_Event Window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    return e;
}

// Feeds events and keeps what reached the app.
struct Feed {
    EventTranslator translator;
    std::vector<WindowEvent> events;
    std::vector<Result> actions;  // everything but Event and None

    // Equal sizes give one pixel per window point; a test of high-DPI passes a larger drawable.
    explicit Feed(glm::ivec2 window = {540, 960}, glm::ivec2 drawable = {540, 960}) {
        translator.SetSizes(window, drawable);
    }
    Feed& operator<<(const SDL_Event& e) {
        WindowEvent out;
        // `out` is kept only when the result is Event. Other results are requests to the window,
        // such as ToggleFullscreen, and carry no event for the app.
        const Result r = translator.Translate(e, out);
        if (r == Result::Event) events.push_back(out);
        else if (r != Result::None) actions.push_back(r);
        return *this;
    }
    // Drops positions and keys, so a test can compare the sequence alone.
    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (const WindowEvent& e : events) k.push_back(e.kind);
        return k;
    }
};

TEST(WindowEventsTest, WindowPointsBecomeDrawablePixelCentresFromTheBottomLeft) {
    struct Case {
        const char* what;
        glm::vec2 point;
        glm::ivec2 window, drawable;
        glm::vec2 want;
    };
    // The centre of the window point is scaled, then y is turned over. For the scale of 1.5: x is
    // 100.5 * 1.5 = 150.75 and y is 900 - 150.75 = 749.25.
    const Case cases[] = {
        {"top-left pixel", {0, 0}, {540, 960}, {540, 960}, {0.5f, 959.5f}},
        {"bottom-right pixel", {539, 959}, {540, 960}, {540, 960}, {539.5f, 0.5f}},
        {"middle", {270, 480}, {540, 960}, {540, 960}, {270.5f, 479.5f}},
        {"high-DPI: twice the pixels", {0, 0}, {540, 960}, {1080, 1920}, {1.0f, 1919.0f}},
        {"high-DPI bottom-right", {539, 959}, {540, 960}, {1080, 1920}, {1079.0f, 1.0f}},
        {"fractional scale 1.5", {100, 100}, {400, 600}, {600, 900}, {150.75f, 749.25f}},
    };
    for (const Case& c : cases) {
        const glm::vec2 got = WindowToDrawable(c.point, c.window, c.drawable);
        EXPECT_FLOAT_EQ(got.x, c.want.x) << c.what;
        EXPECT_FLOAT_EQ(got.y, c.want.y) << c.what;
    }
    // A touch is already a fraction, so no half pixel is added: 0.25 * 1080 = 270, and 1920 - 0.75
    // * 1920 = 480.
    EXPECT_EQ(TouchToDrawable({0.0f, 0.0f}, {1080, 1920}), glm::vec2(0.0f, 1920.0f)) << "a finger's top-left";
    EXPECT_EQ(TouchToDrawable({1.0f, 1.0f}, {1080, 1920}), glm::vec2(1080.0f, 0.0f));
    EXPECT_EQ(TouchToDrawable({0.25f, 0.75f}, {1080, 1920}), glm::vec2(270.0f, 480.0f));
    // Each axis is clamped by itself: -0.5 becomes 0, the left edge, and 2.0 becomes 1, the bottom
    // edge, where y is 0.
    EXPECT_EQ(TouchToDrawable({-0.5f, 2.0f}, {1080, 1920}), glm::vec2(0.0f, 0.0f)) << "past the edge: clamped";
}

TEST(WindowEventsTest, MouseDrivesPointerZeroInDrawablePixels) {
    Feed feed({540, 960}, {1080, 1920});
    // The first motion comes with no button held and still counts as a move. The last left release
    // follows one that already ended the press, so it must give nothing.
    feed << MouseMotion(10, 10) << MouseButton(true, 100, 200) << MouseMotion(100, 300)
         << MouseButton(false, 100, 400) << MouseButton(true, 5, 5, SDL_BUTTON_RIGHT)
         << MouseButton(false, 5, 5, SDL_BUTTON_RIGHT) << MouseButton(false, 5, 5);
    ASSERT_EQ(feed.kinds(), (std::vector<Kind>{Kind::PointerMove, Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}))
        << "the right button and a release never pressed say nothing";
    // Two pixels per window point: x is 100.5 * 2 = 201 and y is 1920 - 200.5 * 2 = 1519.
    EXPECT_EQ(feed.events[1].position, glm::vec2(201.0f, 1519.0f));
    EXPECT_EQ(feed.events[3].position, glm::vec2(201.0f, 1119.0f));
    EXPECT_FALSE(feed.translator.pointerDown());
}

TEST(WindowEventsTest, ATapIsOneTapWhateverSdlCopies) {
    // A finger, with the mouse events SDL makes from it (which = SDL_TOUCH_MOUSEID).
    Feed touch;
    // Each finger event is followed by its mouse copy, so six events go in and three may come out.
    touch << Finger(SDL_FINGERDOWN, 0.5f, 0.25f) << MouseButton(true, 270, 240, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)
          << Finger(SDL_FINGERMOTION, 0.5f, 0.5f) << MouseMotion(270, 480, SDL_TOUCH_MOUSEID)
          << Finger(SDL_FINGERUP, 0.5f, 0.75f) << MouseButton(false, 270, 720, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    EXPECT_EQ(touch.kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerMove, Kind::PointerUp}));
    // The position shows which of the two was used: the finger gives 0.5 * 540 = 270 and 960 -
    // 0.25 * 960 = 720, while the mouse copy would have given 270.5 and 719.5.
    EXPECT_EQ(touch.events[0].position, glm::vec2(270.0f, 720.0f));
    EXPECT_EQ(touch.events[2].position, glm::vec2(270.0f, 240.0f));

    // A click, with the touch events SDL can make from it (touchId = SDL_MOUSE_TOUCHID).
    Feed click;
    // The other way round, the mouse is the real source and the touches are the copies, so two of
    // the four events remain.
    click << MouseButton(true, 10, 10) << Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 0, SDL_MOUSE_TOUCHID)
          << MouseButton(false, 10, 10) << Finger(SDL_FINGERUP, 0.1f, 0.1f, 0, SDL_MOUSE_TOUCHID);
    EXPECT_EQ(click.kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerUp}));
}

TEST(WindowEventsTest, OnlyTheFirstFingerOrTheMouseHoldsThePointer) {
    Feed feed;
    // Finger 1 goes down first and holds the pointer until its own release. The lift of finger 2
    // must not end that hold, and the mouse press made meanwhile is not kept for later, so the
    // mouse release after finger 1 has gone gives nothing.
    feed << Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 1) << Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 2)
         << Finger(SDL_FINGERMOTION, 0.8f, 0.8f, 2) << MouseButton(true, 5, 5) << MouseMotion(6, 6)
         << Finger(SDL_FINGERUP, 0.9f, 0.9f, 2) << Finger(SDL_FINGERUP, 0.2f, 0.2f, 1)
         << MouseButton(false, 5, 5);
    EXPECT_EQ(feed.kinds(), (std::vector<Kind>{Kind::PointerDown, Kind::PointerUp}))
        << "a second finger and the mouse wait while the first finger holds the pointer";
    // The same finger id on another touch device is another finger.
    Feed devices;
    // Pressed on device 7 and released on device 8, both with finger id 1: the release belongs to
    // no held finger, so the pointer stays down.
    devices << Finger(SDL_FINGERDOWN, 0.1f, 0.1f, 1, 7) << Finger(SDL_FINGERUP, 0.1f, 0.1f, 1, 8);
    EXPECT_TRUE(devices.translator.pointerDown());
}

TEST(WindowEventsTest, BackKeysAndFullscreenShortcuts) {
    struct Case {
        const char* what;
        SDL_Event down, up;
        std::vector<Kind> want;
        std::vector<Result> actions;
    };
    // A case with `repeat` 1 has no first press before it. Escape's release gives BackUp all the
    // same, while Enter's gives nothing, because a KeyUp needs a KeyDown that was reported. For
    // the same reason Alt counts only at the press: Alt+Enter stays a fullscreen shortcut even if
    // Alt is let go first, and no KeyUp follows.
    const Case cases[] = {
        {"Escape", Key(true, SDLK_ESCAPE), Key(false, SDLK_ESCAPE), {Kind::BackDown, Kind::BackUp}, {}},
        {"AC Back", Key(true, SDLK_AC_BACK), Key(false, SDLK_AC_BACK), {Kind::BackDown, Kind::BackUp}, {}},
        {"the mouse's back button", MouseButton(true, 1, 1, SDL_BUTTON_X1), MouseButton(false, 1, 1, SDL_BUTTON_X1),
         {Kind::BackDown, Kind::BackUp}, {}},
        {"a held Escape repeats nothing", Key(true, SDLK_ESCAPE, KMOD_NONE, 1), Key(false, SDLK_ESCAPE),
         {Kind::BackUp}, {}},
        {"F11", Key(true, SDLK_F11), Key(false, SDLK_F11), {}, {Result::ToggleFullscreen}},
        {"Alt+Enter", Key(true, SDLK_RETURN, KMOD_LALT), Key(false, SDLK_RETURN, KMOD_LALT), {},
         {Result::ToggleFullscreen}},
        {"right Alt+keypad Enter", Key(true, SDLK_KP_ENTER, KMOD_RALT), Key(false, SDLK_KP_ENTER), {},
         {Result::ToggleFullscreen}},
        {"a held F11 toggles once", Key(true, SDLK_F11, KMOD_NONE, 1), Key(false, SDLK_F11), {}, {}},
        {"Enter alone taps", Key(true, SDLK_RETURN), Key(false, SDLK_RETURN), {Kind::KeyDown, Kind::KeyUp}, {}},
        {"keypad Enter taps", Key(true, SDLK_KP_ENTER), Key(false, SDLK_KP_ENTER), {Kind::KeyDown, Kind::KeyUp}, {}},
        {"Alt+Enter let go without Alt", Key(true, SDLK_RETURN, KMOD_LALT), Key(false, SDLK_RETURN), {},
         {Result::ToggleFullscreen}},
        {"a held Enter taps once", Key(true, SDLK_RETURN, KMOD_NONE, 1), Key(false, SDLK_RETURN), {}, {}},
        {"Tab", Key(true, SDLK_TAB), Key(false, SDLK_TAB), {Kind::KeyDown, Kind::KeyUp}, {}},
        {"another key", Key(true, SDLK_SPACE), Key(false, SDLK_SPACE), {}, {}},
    };
    for (const Case& c : cases) {
        // A new translator for each case, so a key or button remembered from one cannot change the
        // next.
        Feed feed;
        feed << c.down << c.up;
        EXPECT_EQ(feed.kinds(), c.want) << c.what;
        EXPECT_EQ(feed.actions, c.actions) << c.what;
    }
}

TEST(WindowEventsTest, EnterAndTabAreTheUisKeys) {
    using UiKey = WindowEvent::UiKey;
    Feed feed;
    // Shift is let go before Tab: the Tab that comes up is the one that went down.
    feed << Key(true, SDLK_RETURN) << Key(false, SDLK_RETURN) << Key(true, SDLK_TAB, KMOD_LSHIFT)
         << Key(false, SDLK_TAB) << Key(true, SDLK_TAB) << Key(false, SDLK_TAB, KMOD_LSHIFT);
    std::vector<std::pair<Kind, UiKey>> got;
    for (const WindowEvent& e : feed.events) got.emplace_back(e.kind, e.key);
    // The last pair is the mirrored case: Shift is held only at the release, and the Tab still
    // ends as FocusNext, the way it began.
    const std::vector<std::pair<Kind, UiKey>> want = {
        {Kind::KeyDown, UiKey::Submit},        {Kind::KeyUp, UiKey::Submit},
        {Kind::KeyDown, UiKey::FocusPrevious}, {Kind::KeyUp, UiKey::FocusPrevious},
        {Kind::KeyDown, UiKey::FocusNext},     {Kind::KeyUp, UiKey::FocusNext}};
    EXPECT_EQ(got, want);
}

TEST(WindowEventsTest, WindowEventsArePlainAndVisibilityChangesOnce) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Feed feed;
    // Minimized and Hidden together give one Minimized, and Restored and Shown one Restored, since
    // only a change of visibility is told. SDL follows the closing of its last window with
    // SDL_QUIT, so the two must give a single CloseRequested.
    feed << Window(SDL_WINDOWEVENT_SHOWN) << Window(SDL_WINDOWEVENT_EXPOSED) << Window(SDL_WINDOWEVENT_FOCUS_LOST)
         << Window(SDL_WINDOWEVENT_MINIMIZED) << Window(SDL_WINDOWEVENT_HIDDEN) << Window(SDL_WINDOWEVENT_RESTORED)
         << Window(SDL_WINDOWEVENT_SHOWN) << Window(SDL_WINDOWEVENT_FOCUS_GAINED) << Window(SDL_WINDOWEVENT_CLOSE)
         << quit << Window(SDL_WINDOWEVENT_SIZE_CHANGED) << Window(SDL_WINDOWEVENT_MOVED);
    EXPECT_EQ(feed.kinds(), (std::vector<Kind>{Kind::Exposed, Kind::FocusLost, Kind::Minimized, Kind::Restored,
                                               Kind::FocusGained, Kind::CloseRequested}))
        << "showing a shown window says nothing, exposing it asks for a drawing; one close per close";
    // A new size or place is the window's own business: it comes out as an action and adds nothing
    // to the app's events.
    EXPECT_EQ(feed.actions, (std::vector<Result>{Result::SizeChanged, Result::Moved}));
    Feed hidden;
    // Hidden by itself is enough to clear visible(); no Minimized has to come before it.
    hidden << Window(SDL_WINDOWEVENT_HIDDEN);
    EXPECT_FALSE(hidden.translator.visible());
}

}  // namespace
}  // namespace platform
