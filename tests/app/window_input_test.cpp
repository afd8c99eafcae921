// The keyboard as a desktop player uses it on the real scene, through the window's own event path
// (SDL's key events, the translator, the game's input): Escape is the back key, Enter taps the
// focused button or else the topmost default one, Tab moves the focus, a click of the mouse takes
// the focus away again.
#include "app/window/window_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/application.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"
#include "game/foundation/constants.h"
#include "game/menus/menu_controller.h"
#include "tests/support/game_harness.h"

namespace {

using State = game::MenuController::WindowState;
using test_support::GameHarness;
using test_support::TestPlatform;

SDL_Event Key(bool down, SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

class Keyboard {
public:
    explicit Keyboard(int consent = game::Constants::CONSENT_AGREE) {
        platform.prefs.SetInt("consent", consent);
        game = std::make_unique<GameHarness>(platform);
        translator.SetSizes({1080, 1920}, {1080, 1920});
        game->Frames(3);
    }
    ~Keyboard() { engine::Application::ResetQuit(); }

    // A key pressed and let go, a frame each, then the game runs on half a second.
    void Press(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
        for (const bool down : {true, false}) {
            platform::WindowEvent event;
            ASSERT_EQ(translator.Translate(Key(down, key, mod), event), platform::EventTranslator::Result::Event);
            ASSERT_TRUE(app::FeedWindowKey(event, *game->refs().input));
            game->Frames(1);
        }
        game->Seconds(0.5f);
    }
    bool Up(const char* name) { return game->scene().FindByName(name)->activeInHierarchy(); }
    const engine::Selectable* Focused() const { return game->refs().ui->focused(); }
    const engine::Selectable* Button(const char* name) {
        return game->scene().FindByName(name)->GetComponent<engine::Button>();
    }
    game::MenuController& menu() { return *game->refs().menuController; }

    TestPlatform platform;
    std::unique_ptr<GameHarness> game;
    platform::EventTranslator translator;
};

TEST(WindowKeyboard, EscapeAsksToQuitAndEnterConfirms) {
    Keyboard k;
    k.Press(SDLK_ESCAPE);
    ASSERT_TRUE(k.Up("MessageWindow"));
    EXPECT_EQ(k.menu().windowState, State::EXIT);
    // The play button is a default one too, but the question's dimmer covers it.
    k.Press(SDLK_RETURN);
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_NE(k.menu().windowState, State::GAME) << "Enter reached the question, not the play button";
}

TEST(WindowKeyboard, TabFocusesAButtonAndEnterTapsItRatherThanTheDefault) {
    Keyboard k;
    k.Press(SDLK_ESCAPE);
    ASSERT_TRUE(k.Up("MessageWindow"));
    // In reading order: confirm (left), then cancel; only what a tap could reach.
    k.Press(SDLK_TAB);
    EXPECT_EQ(k.Focused(), k.Button("MessageOkButton"));
    k.Press(SDLK_TAB);
    EXPECT_EQ(k.Focused(), k.Button("MessageCancelButton"));
    k.Press(SDLK_TAB);
    EXPECT_EQ(k.Focused(), k.Button("MessageOkButton")) << "round again";
    k.Press(SDLK_TAB, KMOD_LSHIFT);
    EXPECT_EQ(k.Focused(), k.Button("MessageCancelButton")) << "Shift+Tab goes back";
    k.Press(SDLK_RETURN);
    k.game->Seconds(1.0f);
    EXPECT_FALSE(k.Up("MessageWindow"));
    EXPECT_FALSE(engine::Application::quitRequested());
    // Escape again, then a tap of the finger: the keyboard's focus is gone.
    k.Press(SDLK_ESCAPE);
    k.Press(SDLK_TAB);
    ASSERT_NE(k.Focused(), nullptr);
    k.game->refs().input->PointerDown(1, {20.0f, 20.0f});
    k.game->refs().input->PointerUp(1, {20.0f, 20.0f});
    k.game->Frames(1);
    EXPECT_EQ(k.Focused(), nullptr);
}

// Enter on each screen taps its default button: play on the main panel, agree over it while
// consent is to be given, resume on the pause panel.
TEST(WindowKeyboard, EnterTapsTheDefaultButtonOfWhatIsOnTop) {
    {
        Keyboard k(game::Constants::CONSENT_NOT_SET);
        ASSERT_TRUE(k.Up("ConsentWindow"));
        k.Press(SDLK_RETURN);
        EXPECT_EQ(k.platform.prefs.GetInt("consent", -1), game::Constants::CONSENT_AGREE);
        EXPECT_EQ(k.menu().windowState, State::MENU) << "the play button under the window was not tapped";
        k.game->Seconds(1.0f);
        k.Press(SDLK_KP_ENTER);
        EXPECT_EQ(k.menu().windowState, State::GAME);
        ASSERT_TRUE(k.game->Click("PauseButton"));
        ASSERT_TRUE(k.Up("PausedPanel"));
        k.Press(SDLK_RETURN);
        EXPECT_FALSE(k.Up("PausedPanel"));
        EXPECT_EQ(k.game->scene().time().timeScale, 1.0f);
    }
    {
        // Alt+Enter is the window's (full screen), never a tap.
        Keyboard k;
        platform::WindowEvent event;
        EXPECT_EQ(k.translator.Translate(Key(true, SDLK_RETURN, KMOD_LALT), event),
                  platform::EventTranslator::Result::ToggleFullscreen);
        k.game->Seconds(0.5f);
        EXPECT_EQ(k.menu().windowState, State::MENU);
    }
}

}  // namespace
