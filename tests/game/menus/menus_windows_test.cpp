// The windows as a player meets them, through taps by name and the back key only: what the back
// key closes first, the quit and rate questions, the consent answers, the sound switch across a
// relaunch, the credits and the settings, the mode window and the high scores.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_library.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/application.h"
#include "engine/ui/widgets.h"
#include "game/foundation/constants.h"
#include "game/foundation/game_manager.h"
#include "game/menus/game_mode.h"
#include "game/menus/menu_controller.h"
#include "game/menus/toggle_button.h"
#include "game/services/messages.h"
#include "platform/os/url_opener.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using game::Messages;
using State = game::MenuController::WindowState;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

// Long enough for every window's closing clip.
constexpr float kClosed = 1.5f;

// A later launch on the main panel (or, with `consent` 0, with the consent window over it).
class Menus {
public:
    explicit Menus(int consent = Constants::CONSENT_AGREE, bool firstStart = false) {
        platform.services.urlOpener = &browser;
        platform.prefs.SetInt("consent", consent);
        Launch(firstStart);
    }
    ~Menus() {
        engine::Application::ResetQuit();
        platform.services.urlOpener = nullptr;
    }

    // The same store, a new game (as a player closing and opening it; no quit steps).
    void Relaunch() {
        player.reset();
        recorder.reset();
        events.reset();
        game.reset();
        platform.Relaunch();
        Launch(false);
    }

    engine::GameObject& Object(const char* name) {
        engine::GameObject* o = game->scene().FindByName(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    bool Up(const char* name) { return Object(name).activeInHierarchy(); }
    const std::string& Label(const char* name) { return Object(name).GetComponent<engine::Text>()->text(); }
    const std::string& Text(int id) const { return game->refs().gameManager->GetI18NString(id); }
    game::MenuController& menu() const { return *game->refs().menuController; }
    game::GameManager& gm() const { return *game->refs().gameManager; }

    // A tap that must land; then the game runs on for `seconds`.
    void Tap(const char* name, float seconds = 0.5f) {
        ASSERT_TRUE(game->Click(name)) << name;
        game->Seconds(seconds);
    }
    void Back(float seconds = 0.5f) {
        game->refs().input->KeyDown(engine::Key::Back);
        game->Frames(1);
        game->refs().input->KeyUp(engine::Key::Back);
        game->Seconds(seconds);
    }
    // The trace's panel lines since `mark`, as "name+" (shown) and "name-" (gone).
    std::vector<std::string> Panels(std::size_t mark) const {
        std::vector<std::string> out;
        for (const rounds::Report& r : recorder->Of("panel", mark)) out.push_back(r.text + (r.value ? "+" : "-"));
        return out;
    }
    // An endless round ended by a miss, until the main panel is back.
    void Round() {
        ASSERT_TRUE(game->Click("PlayButton"));
        ASSERT_NE(player->WaitForStandingTarget(), nullptr);
        ASSERT_EQ(player->Miss(), Outcome::Miss);
        game->Seconds(1.05f);
        ASSERT_TRUE(Up("MainPanel"));
        game->Seconds(2.0f);
    }

    TestPlatform platform;
    platform::RecordingUrlOpener browser;
    std::unique_ptr<GameHarness> game;
    std::unique_ptr<EventRecorder> events;
    std::unique_ptr<rounds::Recorder> recorder;
    std::unique_ptr<rounds::Player> player;

private:
    void Launch(bool firstStart) {
        game = std::make_unique<GameHarness>(platform, firstStart);
        events = std::make_unique<EventRecorder>();
        recorder = std::make_unique<rounds::Recorder>(platform);
        player = std::make_unique<rounds::Player>(*game, *events);
        game->Frames(3);
    }
};

// The back key's table, one line a case: what is open, what the key closes (and only that),
// where the menu's state ends up.
TEST(MenusWindows, TheBackKeyClosesTheFirstOpenWindowOfItsTable) {
    struct Case {
        const char* open;                  // what the player opened, by taps
        std::vector<const char*> taps;     // the taps that open it
        const char* window;                // the object that goes
        std::vector<std::string> panels;   // the trace's panel lines the key causes
        State state;
    };
    const Case cases[] = {
        {"messageWindow", {"ExitButton"}, "MessageWindow", {"messageWindow-"}, State::EXIT},
        {"settings", {"ConfigButton"}, "Settings", {"settings-"}, State::MENU},
        {"credits", {"ConfigButton", "CreditsButton"}, "Credits", {"settings+", "credits-"}, State::CONFIG},
        {"highScores", {"HighScoresButton"}, "HighScores", {"highScores-"}, State::MENU},
        {"gameModes", {"ModesButton"}, "GameModes", {"gameModes-"}, State::MENU},
        {"customizePanel", {"CustomizeButton"}, "CustomizeScreen", {"mainPanel+", "customizeScreen-", "customizePanel-"}, State::MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.open);
        Menus m;
        for (const char* tap : c.taps) m.Tap(tap, kClosed);
        ASSERT_TRUE(m.Up(c.window));
        const std::size_t mark = m.recorder->Mark();
        m.Back(kClosed);
        EXPECT_FALSE(m.Up(c.window));
        EXPECT_EQ(m.Panels(mark), c.panels);
        EXPECT_EQ(m.menu().windowState, c.state);
        EXPECT_FALSE(m.Up("MessageWindow") && std::string(c.window) != "MessageWindow") << "only the first line acts";
    }
}

TEST(MenusWindows, TheBackKeyTakesTheLotteryToTheCollectionThenLeaves) {
    Menus m;
    m.platform.prefs.SetInt("stars_count", 500);
    m.Relaunch();
    m.Tap("CustomizeButton", kClosed);
    if (!m.Up("LotteryPanel")) GTEST_SKIP() << "no lottery draw is possible in this build";
    m.Back(kClosed);
    EXPECT_FALSE(m.Up("LotteryPanel"));
    EXPECT_TRUE(m.Up("CustomizePanel"));
    m.Back(kClosed);
    EXPECT_FALSE(m.Up("CustomizeScreen"));
    EXPECT_TRUE(m.Up("MainPanel"));
}

TEST(MenusWindows, WithNothingOpenTheBackKeyAsksToQuitAndAgainAfterACancel) {
    Menus m;
    for (int ask = 0; ask < 2; ++ask) {
        SCOPED_TRACE(ask);
        m.Back();
        ASSERT_TRUE(m.Up("MessageWindow"));
        EXPECT_EQ(m.Label("MessageText"), m.Text(Messages::QUIT));
        EXPECT_EQ(m.menu().windowState, State::EXIT);
        m.Tap("MessageCancelButton", kClosed);
        EXPECT_FALSE(m.Up("MessageWindow"));
        EXPECT_FALSE(engine::Application::quitRequested());
    }
}

// During a round, paused or not, and through the first launch's tutorial round, the key does
// nothing at all.
TEST(MenusWindows, TheBackKeyDoesNothingDuringARoundOrWhilePaused) {
    for (const bool firstStart : {false, true}) {
        SCOPED_TRACE(firstStart ? "first launch" : "later launch");
        Menus m(Constants::CONSENT_AGREE, firstStart);
        if (!firstStart) m.Tap("PlayButton", 1.0f);
        ASSERT_EQ(m.menu().windowState, State::GAME);
        std::size_t mark = m.recorder->Mark();
        m.Back();
        EXPECT_TRUE(m.Panels(mark).empty());
        EXPECT_FALSE(m.Up("MessageWindow"));
        if (firstStart) continue;
        m.Tap("PauseButton");
        ASSERT_TRUE(m.Up("PausedPanel"));
        mark = m.recorder->Mark();
        m.Back();
        EXPECT_TRUE(m.Panels(mark).empty());
        EXPECT_TRUE(m.Up("PausedPanel"));
        EXPECT_EQ(m.game->scene().time().timeScale, 0.0f);
        m.Tap("ResumeButton");
        EXPECT_EQ(m.game->scene().time().timeScale, 1.0f);
    }
}

TEST(MenusWindows, TheRateQuestionOpensTheStorePageAndTheGameGoesOn) {
    Menus m;
    m.Tap("RateButton");
    ASSERT_TRUE(m.Up("MessageWindow"));
    EXPECT_EQ(m.Label("MessageText"), m.Text(Messages::RATE));
    EXPECT_EQ(m.menu().windowState, State::RATE);
    m.Tap("MessageOkButton", kClosed);
    EXPECT_EQ(m.browser.opened, std::vector<std::string>{game::MenuController::StoreUrl()});
    EXPECT_NE(game::MenuController::StoreUrl().find(Constants::APP_GOOGLE_PLAY_ID), std::string::npos);
    EXPECT_FALSE(m.Up("MessageWindow"));
    EXPECT_FALSE(engine::Application::quitRequested());
    // A cancelled rate question opens nothing.
    m.Tap("RateButton");
    m.Tap("MessageCancelButton", kClosed);
    EXPECT_EQ(m.browser.opened.size(), 1u);
    m.Tap("PlayButton");
    EXPECT_EQ(m.menu().windowState, State::GAME);
}

// Agree and disagree store the answer and the window stays away after the next round; closing
// it without an answer brings it back with the next main panel.
TEST(MenusWindows, TheConsentWindowComesBackUntilItIsAnswered) {
    struct Case {
        const char* button;
        int stored;
        bool comesBack;
    };
    for (const Case c : {Case{"AgreeButton", Constants::CONSENT_AGREE, false},
                         Case{"DisagreeButton", Constants::CONSENT_DISAGREE, false},
                         Case{"ConsentCloseButton", Constants::CONSENT_NOT_SET, true}}) {
        SCOPED_TRACE(c.button);
        Menus m(Constants::CONSENT_NOT_SET);
        ASSERT_TRUE(m.Up("ConsentWindow"));
        ASSERT_TRUE(m.Up("MainPanel"));
        // The privacy page opens over it and leaves it up.
        m.Tap("PrivacyButton");
        EXPECT_EQ(m.browser.opened, std::vector<std::string>{game::MenuController::PrivacyUrl()});
        EXPECT_TRUE(m.Up("ConsentWindow"));
        m.Tap(c.button, kClosed);
        EXPECT_FALSE(m.Up("ConsentWindow"));
        EXPECT_EQ(m.platform.prefs.GetInt("consent", -1), c.stored);
        const std::size_t mark = m.recorder->Mark();
        m.Round();
        EXPECT_EQ(m.Up("ConsentWindow"), c.comesBack);
        EXPECT_EQ(m.recorder->Shown("consentWindow", mark) != nullptr, c.comesBack);
    }
}

TEST(MenusWindows, TheSoundSwitchIsStoredAndMutesTheMixerAcrossARelaunch) {
    Menus m;
    auto volume = [&] {
        float v = 1.0f;
        EXPECT_TRUE(m.gm().mixer->GetFloat("SFXVolume", &v));
        return v;
    };
    auto toggle = [&] { return m.Object("SoundToggle").GetComponent<game::ToggleButton>(); };
    EXPECT_EQ(volume(), 0.0f);
    m.Tap("ConfigButton");
    auto shown = [&] { return m.Object("SoundToggle").GetComponent<engine::Image>()->sprite; };
    ASSERT_TRUE(toggle()->state);
    ASSERT_NE(toggle()->onSprite, toggle()->offSprite);
    EXPECT_EQ(shown(), toggle()->onSprite);
    m.Tap("SoundToggle");
    EXPECT_FALSE(toggle()->state);
    EXPECT_EQ(shown(), toggle()->offSprite);
    EXPECT_EQ(m.platform.prefs.GetFloat("SFXVolume", 1.0f), -80.0f);
    EXPECT_EQ(volume(), -80.0f);

    m.Relaunch();
    EXPECT_EQ(volume(), -80.0f) << "the stored volume is applied at the launch";
    m.Tap("ConfigButton");
    EXPECT_FALSE(toggle()->state) << "the switch shows the stored setting";
    EXPECT_EQ(shown(), toggle()->offSprite);
    m.Tap("SoundToggle");
    EXPECT_TRUE(toggle()->state);
    EXPECT_EQ(shown(), toggle()->onSprite);
    EXPECT_EQ(m.platform.prefs.GetFloat("SFXVolume", 1.0f), 0.0f);
    EXPECT_EQ(volume(), 0.0f);
}

TEST(MenusWindows, TheCreditsGoBackToTheSettings) {
    Menus m;
    m.Tap("ConfigButton", kClosed);
    EXPECT_EQ(m.menu().windowState, State::CONFIG);
    const std::size_t mark = m.recorder->Mark();
    m.Tap("CreditsButton", kClosed);
    EXPECT_TRUE(m.Up("Credits"));
    EXPECT_FALSE(m.Up("Settings"));
    EXPECT_EQ(m.menu().windowState, State::MENU);
    m.Tap("CreditsCloseButton", kClosed);
    EXPECT_FALSE(m.Up("Credits"));
    EXPECT_TRUE(m.Up("Settings"));
    EXPECT_EQ(m.menu().windowState, State::CONFIG);
    EXPECT_EQ(m.Panels(mark), (std::vector<std::string>{"credits+", "settings-", "settings+", "credits-"}));
    m.Tap("SettingsCloseButton", kClosed);
    EXPECT_FALSE(m.Up("Settings"));
    EXPECT_EQ(m.menu().windowState, State::MENU);
}

// The window marks the stored mode; a tap on another stores it at once, and the main panel's
// captions follow it once the window is closed.
TEST(MenusWindows, AModeTapIsStoredAtOnceAndTheMainPanelFollowsOnClosing) {
    Menus m;
    m.platform.prefs.SetInt("best_time", 17);
    m.platform.prefs.SetInt("last_time", 9);
    m.platform.prefs.SetInt("mode", Constants::MODE_TIME);
    m.Relaunch();
    m.Tap("ModesButton", kClosed);
    EXPECT_TRUE(m.Up("ModeTimeCheck"));
    EXPECT_FALSE(m.Up("ModeEndlessCheck"));
    EXPECT_FALSE(m.Up("ModeBunnyCheck"));
    EXPECT_EQ(m.Object("ModeCursor").transform().parent(), &m.Object("ModeTimeButton").transform());
    EXPECT_EQ(m.recorder->Count("analytics", "mode_time"), 2) << "the first opening marks twice";
    EXPECT_EQ(m.Label("BestScoreText"), "17");
    EXPECT_EQ(m.Label("ModeName"), m.Text(Messages::TIME));

    const std::size_t mark = m.recorder->Mark();
    m.Tap("ModeEndlessButton");
    EXPECT_EQ(m.platform.prefs.GetInt("mode", 0), Constants::MODE_ENDLESS);
    EXPECT_TRUE(m.Up("ModeEndlessCheck"));
    EXPECT_FALSE(m.Up("ModeTimeCheck"));
    EXPECT_EQ(m.recorder->Count("sound", "PlaySelectSound", mark), 1);
    EXPECT_EQ(m.Label("BestScoreText"), "17") << "the panel changes only as the window closes";
    // The selected mode again: nothing, not even a sound.
    m.Tap("ModeEndlessButton");
    EXPECT_EQ(m.recorder->Count("sound", "PlaySelectSound", mark), 1);

    m.Tap("ModesCloseButton", kClosed);
    EXPECT_FALSE(m.Up("GameModes"));
    EXPECT_EQ(m.Label("BestScoreText"), "0");
    EXPECT_EQ(m.Label("LastScoreText"), "0");
    EXPECT_EQ(m.Label("BestScoreCaption"), m.Text(Messages::BEST_SCORE));
    EXPECT_EQ(m.Label("ModeName"), m.Text(Messages::ENDLESS));
    // Opened again, the window marks the new mode, with no event.
    const std::size_t again = m.recorder->Mark();
    m.Tap("ModesButton", kClosed);
    EXPECT_TRUE(m.Up("ModeEndlessCheck"));
    EXPECT_EQ(m.recorder->Count("analytics", "mode_time", again), 0);
}

TEST(MenusWindows, TheHighScoresWindowShowsTheBestOfEachMode) {
    Menus m;
    m.platform.prefs.SetInt("best_endless", 41);
    m.platform.prefs.SetInt("best_time", 23);
    m.platform.prefs.SetInt("best_bunny", 7);
    m.Relaunch();
    m.Tap("HighScoresButton", kClosed);
    ASSERT_TRUE(m.Up("HighScores"));
    EXPECT_EQ(m.Label("HighScoreEndless"), "41");
    EXPECT_EQ(m.Label("HighScoreTime"), "23");
    EXPECT_EQ(m.Label("HighScoreBunny"), "7");
    EXPECT_EQ(m.Label("ScoreEndlessCaption"), m.Text(Messages::ENDLESS));
    EXPECT_EQ(m.Label("ScoreBunnyCaption"), m.Text(Messages::BUNNY));
    m.Tap("HighScoresCloseButton", kClosed);
    EXPECT_FALSE(m.Up("HighScores"));
}

// Each window opens with its sound and closes with its own: it stays up while its closing clip
// plays and goes when the clip's length has passed.
TEST(MenusWindows, WindowsCloseAfterTheirClipsWithTheirSounds) {
    struct Case {
        const char* open;
        const char* close;
        const char* window;
        const char* field;
        const char* clip;
        std::vector<std::string> opening, closing;
    };
    const Case cases[] = {
        {"ExitButton", "MessageCancelButton", "MessageWindow", "messageWindow", "message_window_in",
         {"PlayPopupSound"}, {"PlayButtonSound", "PlayPopupSound"}},
        {"ConfigButton", "SettingsCloseButton", "Settings", "settings", "settings_out", {"PlayButtonSound"},
         {"PlayButtonSound"}},
        {"HighScoresButton", "HighScoresCloseButton", "HighScores", "highScores", "window_out", {"PlayButtonSound"},
         {"PlayButtonSound"}},
        {"ModesButton", "ModesCloseButton", "GameModes", "gameModes", "window_out", {"PlayButtonSound"},
         {"PlayButtonSound"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        Menus m;
        std::size_t mark = m.recorder->Mark();
        m.Tap(c.open, kClosed);
        EXPECT_EQ(m.recorder->Sounds(mark), c.opening);
        mark = m.recorder->Mark();
        ASSERT_TRUE(m.game->Click(c.close));
        const double tapped = m.game->scene().time().time;
        EXPECT_EQ(m.recorder->Sounds(mark), c.closing);
        const float length = m.game->gameScene().animation().Clip(c.clip).length;
        ASSERT_GT(length, 0.1f);
        m.game->Seconds(length - 0.05f);
        EXPECT_TRUE(m.Up(c.window)) << "its closing clip is still playing";
        m.game->Seconds(0.1f);
        EXPECT_FALSE(m.Up(c.window));
        double gone = -1.0;
        for (const rounds::Report& r : m.recorder->Of("panel", mark))
            if (r.text == c.field && r.value == 0) gone = r.time;
        ASSERT_GE(gone, 0.0) << "no trace line of its going";
        EXPECT_NEAR(gone - tapped, length, 2 * rounds::kFrame);
    }
}

// A tap on a button that is not up is refused: nothing happens.
TEST(MenusWindows, ATapOnAHiddenButtonDoesNothing) {
    Menus m;
    const std::size_t mark = m.recorder->Mark();
    for (const char* hidden : {"MessageOkButton", "ResumeButton", "CreditsCloseButton", "AgreeButton"})
        EXPECT_FALSE(m.game->Click(hidden)) << hidden;
    EXPECT_TRUE(m.Panels(mark).empty());
    EXPECT_FALSE(engine::Application::quitRequested());
}

}  // namespace
