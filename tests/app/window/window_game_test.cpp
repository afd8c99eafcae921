// The game in its window, driven as a player drives it: SDL's own mouse, finger and window events
// pushed into the real window's queue, one frame per Step on the game's clock, and the pictures
// read back from what the GL device drew. The window is SDL's offscreen one (no display needed).
#include "app/window/window_game.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/text_mesh.h"
#include "engine/ui/widgets.h"
#include "engine/ui/rect_transform.h"
#include "app/headless/aim.h"
#include "app/headless/run_observer.h"
#include "game/foundation/constants.h"
#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/level_controller.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "game/targets/target_spawner.h"
#include "platform/files/files.h"
#include "platform/os/sdl/sdl_window.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/platform/prefs/prefs_test_util.h"
#include "tests/support/offscreen_gl.h"

namespace app::window {
namespace {

using platform::prefs_testing::TempDir;

constexpr float kDt = 1.0f / 60.0f;

// A player's data folder: a fresh one is the first launch (the tutorial), a later one has
// answered the consent question and starts on the main panel.
void LaterLaunch(const std::string& dir) {
    auto store = platform::SqlitePrefStore::Open(dir);
    ASSERT_TRUE(store);
    store->SetInt("first_start", 0);
    store->SetInt("consent", game::Constants::CONSENT_AGREE);
    ASSERT_TRUE(store->Save());
}

WindowOptions Options(const std::string& dataDir) {
    WindowOptions o;
    o.dataDir = dataDir;
    o.size = {540, 960};
    o.seed = 5;
    o.offscreen = true;
    o.statePath = "";
    o.artCacheDir = "";
    o.fixedDt = kDt;
    o.vsync = false;
    o.capFrames = false;
    o.services.connectivityUrl = "http://127.0.0.1:9/";  // refused at once: nothing leaves the machine
    return o;
}

class WindowGameTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("ALSOFT_DRIVERS", "null", 1); }

    // Null (and the test skipped, or failed under CI) when this machine has no GL 3.3 context.
    WindowGame* Start(const WindowOptions& o) {
        test_support::KeepGlDriverLoaded();
        WindowGame::Started started = WindowGame::Start(o);
        if (!started.game) {
            failure_ = started.error;
            return nullptr;
        }
        game_ = std::move(started.game);
        return game_.get();
    }

    const game::GameSceneRefs& refs() { return game_->refs(); }
    const engine::Screen& screen() { return game_->session().screen(); }

    // Steps until `done` or `seconds` of game time have passed; false when it never came.
    bool StepUntil(const std::function<bool()>& done, double seconds) {
        const double end = game_->session().time() + seconds;
        while (!done()) {
            if (game_->session().time() > end || !game_->Step()) return false;
        }
        return true;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(game_->Step());
    }

    void Push(SDL_Event e) {
        if (e.type == SDL_WINDOWEVENT) e.window.windowID = game_->window().windowId();
        else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) e.button.windowID = game_->window().windowId();
        else if (e.type == SDL_MOUSEMOTION) e.motion.windowID = game_->window().windowId();
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // A screen point (engine pixels, bottom-left) as SDL's window point of the pixel under it.
    glm::ivec2 WindowPoint(glm::vec2 screenPoint) {
        const glm::vec2 out = screen().ScreenToOutput(screenPoint);
        const int height = game_->window().windowSize().y;
        return {static_cast<int>(std::floor(out.x)), height - 1 - static_cast<int>(std::floor(out.y))};
    }
    glm::vec2 ScreenOfWindowPoint(glm::ivec2 p) {
        const int height = game_->window().windowSize().y;
        return screen().OutputToScreen({static_cast<float>(p.x) + 0.5f, static_cast<float>(height - p.y) - 0.5f});
    }
    void Mouse(Uint32 type, glm::ivec2 p) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = p.x;
            e.motion.y = p.y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = p.x;
            e.button.y = p.y;
        }
        Push(e);
    }
    void WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        Push(e);
    }

    // The frame as the screenshot takes it: RGB, top row first.
    struct Picture {
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
        // Output pixel (x, y from the bottom).
        glm::ivec3 At(int x, int y) const {
            const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                                   static_cast<std::size_t>(x)) * 3;
            return {rgb[i], rgb[i + 1], rgb[i + 2]};
        }
    };
    // One more frame, built and drawn only for the read (once presented, a back buffer holds no
    // picture): what a screenshot of it shows.
    Picture Capture() {
        Picture p;
        engine::Renderer& renderer = *refs().renderer;
        renderer.drawOnlyForCapture = true;
        EXPECT_TRUE(game_->Step());
        EXPECT_TRUE(renderer.ReadPixelsRGB(p.rgb, p.width, p.height, engine::Capture::Output));
        renderer.drawOnlyForCapture = false;
        return p;
    }

    bool Paused() {
        const game::MenuController* m = refs().menuController;
        return m && m->pausedPanel && m->pausedPanel->activeInHierarchy();
    }
    bool Playing() {
        const game::MenuController* m = refs().menuController;
        return m && m->mainPanel && !m->mainPanel->activeInHierarchy() && m->pauseButton &&
               m->pauseButton->isActiveAndEnabled() && !Paused();
    }

    std::unique_ptr<WindowGame> game_;
    std::string failure_;
};

#define START_OR_SKIP(game, options)                                                 \
    WindowGame* game = Start(options);                                               \
    do {                                                                             \
        if (!game) {                                                                 \
            if (test_support::GlRequired()) FAIL() << failure_;                      \
            GTEST_SKIP() << "the window game cannot start here: " << failure_;       \
        }                                                                            \
    } while (0)

// The tutorial's motionless target, shot as a player shoots: the mouse pressed on the pouch,
// dragged down and let go; the hit's score pop-up is drawn in its colour where the target was.
TEST_F(WindowGameTest, APullWithTheMouseHitsTheTutorialTargetAndItsPopUpIsDrawnThere) {
    TempDir dir;
    START_OR_SKIP(game, Options(dir.path()));
    const game::GameSceneRefs& r = refs();
    ASSERT_TRUE(StepUntil([&] { return r.spawner->target && r.spawner->target->activeInHierarchy(); }, 3.0));
    ASSERT_TRUE(r.gameManager->firstStart) << "a fresh folder is the first launch";
    engine::GameObject* target = r.spawner->target;
    Steps(30);  // it stands where it came
    const glm::vec3 aim = target->transform().position();
    const glm::vec3 onScreen = r.camera->WorldToScreenPoint(aim);
    const glm::vec2 targetAt{onScreen.x, onScreen.y};

    const glm::vec3 pouch = r.projectile->transform().position();
    const glm::vec3 pouchScreen = r.camera->WorldToScreenPoint(pouch);
    const glm::ivec2 press = WindowPoint({pouchScreen.x, pouchScreen.y});
    const glm::vec2 pressScreen = ScreenOfWindowPoint(press);
    const headless::AimResult pull = headless::SolvePull(
        headless::ReadLaunchModel(r), *r.camera, pouch, pressScreen, aim, glm::vec2(0.0f),
        glm::vec2(static_cast<float>(screen().width()), static_cast<float>(screen().height())), 1e-3f);
    ASSERT_TRUE(pull.ok) << "a pull reaches the target, " << pull.miss << " off";
    ASSERT_LT(pull.drag.y, 0.0f) << "the pull goes down, away from the target";
    const glm::ivec2 release = WindowPoint(pressScreen + pull.drag);

    // The colour of a hit's pop-up, which the field must not show before it.
    const Picture before = Capture();
    const int radius = screen().width() / 6;
    auto countNear = [&](const Picture& p, glm::vec3 colour) {
        int n = 0;
        const glm::vec2 out = screen().ScreenToOutput(targetAt);
        for (int y = std::max(0, static_cast<int>(out.y) - radius); y < std::min(p.height, static_cast<int>(out.y) + radius); ++y)
            for (int x = std::max(0, static_cast<int>(out.x) - radius); x < std::min(p.width, static_cast<int>(out.x) + radius); ++x) {
                const glm::vec3 c = glm::vec3(p.At(x, y)) / 255.0f;
                if (glm::all(glm::lessThan(glm::abs(c - colour), glm::vec3(0.06f)))) ++n;
            }
        return n;
    };

    const int hitsBefore = game->stats().hits;
    Mouse(SDL_MOUSEBUTTONDOWN, press);
    Steps(1);
    constexpr int kDragFrames = 12;
    for (int i = 1; i <= kDragFrames; ++i) {
        const glm::vec2 t = glm::vec2(press) + glm::vec2(release - press) * (static_cast<float>(i) / kDragFrames);
        Mouse(SDL_MOUSEMOTION, glm::ivec2(glm::round(t)));
        Steps(1);
    }
    Mouse(SDL_MOUSEBUTTONUP, release);
    ASSERT_TRUE(StepUntil([&] { return game->stats().hits > hitsBefore; }, 3.0)) << "the stone hit the target";
    EXPECT_EQ(game->stats().shots, 1);

    game::LevelController& level = *r.levelController;
    ASSERT_NE(level.spawnScore, nullptr);
    ASSERT_TRUE(level.spawnScore->activeInHierarchy()) << "the pop-up is up";
    const engine::TextMesh* popup = level.spawnScore->GetComponent<engine::TextMesh>();
    ASSERT_NE(popup, nullptr);
    // Its colour is full at first and fades frame by frame: the best of its first frames.
    const glm::vec3 colour = glm::vec3(popup->color);
    const int shownBefore = countNear(before, colour);
    int shownAfter = 0;
    for (int i = 0; i < 8; ++i) {
        const Picture after = Capture();
        shownAfter = std::max(shownAfter, countNear(after, colour));
    }
    EXPECT_LT(shownBefore, 20) << "the field has no such colour near the target";
    EXPECT_GT(shownAfter, 100) << "the pop-up's colour " << colour.r << ", " << colour.g << ", " << colour.b
                              << " is drawn where the target was";
    EXPECT_EQ(game->glErrors(), 0);
}

// Losing the focus in a round pauses it as the pause button would; the focus coming back does
// not resume it (the player does). On the main panel a focus loss changes nothing.
TEST_F(WindowGameTest, FocusLossInARoundPausesItAndOnlyThePlayerResumes) {
    TempDir dir;
    LaterLaunch(dir.path());
    WindowOptions o = Options(dir.path());
    o.autoplay = true;
    o.skill = 1.0f;
    START_OR_SKIP(game, o);
    const game::GameSceneRefs& r = refs();
    ASSERT_TRUE(StepUntil([&] { return r.menuController->mainPanel->activeInHierarchy(); }, 5.0));
    game->SetAutoplay(false);
    Steps(10);
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Steps(10);
    EXPECT_FALSE(Paused()) << "no round: nothing to pause";

    game->SetAutoplay(true);
    ASSERT_TRUE(StepUntil([&] { return Playing(); }, 10.0)) << "the autoplay starts a round";
    Steps(30);
    game->SetAutoplay(false);
    ASSERT_TRUE(Playing());
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(StepUntil([&] { return Paused(); }, 1.0)) << "the focus loss paused the round";
    EXPECT_EQ(game->scene().time().timeScale, 0.0f) << "the round's time stands";
    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Steps(20);
    EXPECT_TRUE(Paused()) << "only the player resumes";

    // A round already paused stays paused through another focus loss.
    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Steps(5);
    EXPECT_TRUE(Paused());
}

// The window's close button ends the run with the quit steps: "sec_to_gift" written and the
// store flushed to disk, as the headless `quit` does.
TEST_F(WindowGameTest, ClosingTheWindowWritesTheGiftCountdownToDisk) {
    TempDir dir;
    LaterLaunch(dir.path());
    {
        auto store = platform::SqlitePrefStore::Open(dir.path());
        ASSERT_TRUE(store);
        ASSERT_FALSE(store->HasKey("sec_to_gift"));
    }
    START_OR_SKIP(game, Options(dir.path()));
    ASSERT_TRUE(StepUntil([&] { return refs().menuController->mainPanel->activeInHierarchy(); }, 5.0));
    Steps(120);
    const int countdown = refs().gameManager->secondsToGift;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    EXPECT_FALSE(game->Step()) << "the close ends the run";
    EXPECT_EQ(game->Finish(), 0);
    game_.reset();

    auto store = platform::SqlitePrefStore::Open(dir.path());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->HasKey("sec_to_gift")) << "written at the close";
    EXPECT_EQ(store->GetInt("sec_to_gift"), countdown);
}

// A finger's tap and a mouse click are one tap each: SDL's mouse copy of a touch is not a second
// one. Each tap on a button plays its sound once, which the trace shows as it happens.
TEST_F(WindowGameTest, ATouchAndAClickAreOneTapEach) {
    TempDir dir;
    LaterLaunch(dir.path());
    WindowOptions o = Options(dir.path());
    o.autoplay = true;
    o.skill = 1.0f;
    o.tracePath = dir.File("trace.jsonl");
    START_OR_SKIP(game, o);
    const game::GameSceneRefs& r = refs();
    ASSERT_TRUE(StepUntil([&] { return Playing(); }, 15.0)) << "the autoplay starts a round";
    game->SetAutoplay(false);
    Steps(40);  // the bot's own pull, if any, comes to its end
    ASSERT_TRUE(Playing());
    auto buttonSounds = [&] {
        std::string why;
        const std::optional<std::string> text = platform::ReadInputFile(o.tracePath, &why);
        EXPECT_TRUE(text) << why;
        int n = 0;
        for (std::size_t at = 0; text && (at = text->find("PlayButtonSound", at)) != std::string::npos; ++at) ++n;
        return n;
    };

    const glm::ivec2 pauseAt = WindowPoint(r.menuController->pauseButton->rectTransform()->ScreenCenter());
    const glm::ivec2 size = game->window().windowSize();
    // A finger: SDL sends the finger and its own mouse copy (which carries SDL_TOUCH_MOUSEID).
    auto touch = [&](Uint32 type) {
        SDL_Event f{};
        f.type = type;
        f.tfinger.touchId = 3;
        f.tfinger.fingerId = 1;
        f.tfinger.x = (static_cast<float>(pauseAt.x) + 0.5f) / static_cast<float>(size.x);
        f.tfinger.y = (static_cast<float>(pauseAt.y) + 0.5f) / static_cast<float>(size.y);
        Push(f);
        SDL_Event m{};
        m.type = type == SDL_FINGERDOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        m.button.which = SDL_TOUCH_MOUSEID;
        m.button.button = SDL_BUTTON_LEFT;
        m.button.x = pauseAt.x;
        m.button.y = pauseAt.y;
        Push(m);
    };
    const int before = buttonSounds();
    touch(SDL_FINGERDOWN);
    Steps(1);
    touch(SDL_FINGERUP);
    Steps(10);
    ASSERT_TRUE(Paused()) << "the finger's tap pressed pause";
    EXPECT_EQ(buttonSounds(), before + 1) << "one tap";

    // The mouse resumes with the paused panel's resume button: one click.
    engine::GameObject* resume = game->scene().FindByName("ResumeButton");
    ASSERT_NE(resume, nullptr);
    const glm::ivec2 resumeAt = WindowPoint(resume->GetComponent<engine::Button>()->rectTransform()->ScreenCenter());
    Mouse(SDL_MOUSEBUTTONDOWN, resumeAt);
    Steps(1);
    Mouse(SDL_MOUSEBUTTONUP, resumeAt);
    ASSERT_TRUE(StepUntil([&] { return !Paused(); }, 2.0)) << "the click resumed";
    Steps(10);
    EXPECT_EQ(buttonSounds(), before + 2) << "one click";
}

}  // namespace
}  // namespace app::window
