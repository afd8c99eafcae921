// The windowed game on a real X server (a private Xvfb): the built-in player plays 20 s of game
// time, the screenshot is written, and what it shows is checked where the scene puts the field.
// Xvfb comes with scripts/setup; without it the test is skipped, and under CI it fails.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/headless/run_observer.h"
#include "app/window/window_game.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_renderer.h"
#include "game/scene/game_scene.h"
#include "game/round/projectile.h"
#include "platform/os/sdl/sdl_window.h"
#include "tests/platform/prefs/prefs_test_util.h"
#include "tests/support/offscreen_gl.h"

extern char** environ;

namespace app::window {
namespace {

using platform::prefs_testing::TempDir;

// An X server of its own on a free display number, tall enough for a 1080 x 1920 window.
class PrivateXvfb {
public:
    PrivateXvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> words = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x2048x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = -1;
            ::close(fds[0]);
            failure_ = "Xvfb cannot be started (install it with scripts/setup)";
            return;
        }
        // Xvfb writes its display number once it accepts clients; a loaded machine gets long.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&p, 1, 30000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) failure_ = "Xvfb did not say its display";
        else display_ = ":" + number;
    }
    ~PrivateXvfb() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};

struct Png {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;  // top row first
    // Pixel x, y from the bottom-left, as the engine counts.
    glm::ivec3 At(glm::ivec2 p) const {
        const std::uint32_t v = argb[static_cast<std::size_t>(height - 1 - p.y) * static_cast<std::size_t>(width) +
                                     static_cast<std::size_t>(p.x)];
        return {(v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF};
    }
};

bool ReadPng(const std::string& path, Png& out) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_surface_flush(s);
        out.width = cairo_image_surface_get_width(s);
        out.height = cairo_image_surface_get_height(s);
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        out.argb.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.argb[static_cast<std::size_t>(y * out.width + x)] =
                    *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    }
    cairo_surface_destroy(s);
    return ok;
}

int Distance(glm::ivec3 a, glm::ivec3 b) {
    const glm::ivec3 d = glm::abs(a - b);
    return std::max(d.x, std::max(d.y, d.z));
}

TEST(WindowXvfbTest, TheAutoplayPlaysTwentySecondsAndTheScreenshotShowsTheField) {
    PrivateXvfb x;
    if (x.display().empty()) {
        if (test_support::GlRequired()) FAIL() << x.failure();
        GTEST_SKIP() << x.failure();
    }
    ::setenv("DISPLAY", x.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    TempDir dir;

    WindowOptions o;
    o.dataDir = dir.File("data");
    o.size = {540, 960};
    o.seed = 11;
    o.statePath = "";
    o.artCacheDir = "";
    o.autoplay = true;
    o.services.connectivityUrl = "http://127.0.0.1:9/";  // refused at once: nothing leaves the machine
    // The game's own clock: 20 s of play at 60 frames a second however slow the machine is.
    o.fixedDt = 1.0f / 60.0f;
    o.capFrames = false;
    o.vsync = false;
    o.screenshotPath = dir.File("shot.png");
    o.screenshotAt = 20.0;
    test_support::KeepGlDriverLoaded();
    WindowGame::Started started = WindowGame::Start(o);
    ASSERT_TRUE(started.game) << started.error;
    WindowGame& game = *started.game;
    EXPECT_STREQ(game.window().driver(), "x11");
    // The player stops pulling at 18 s: by the screenshot the pouch rests, off the handle.
    while (game.session().time() < 18.0) ASSERT_TRUE(game.Step());
    game.SetAutoplay(false);
    while (game.session().time() < 20.1) ASSERT_TRUE(game.Step());
    EXPECT_GT(game.stats().shots, 3) << "the built-in player played";
    EXPECT_EQ(game.glErrors(), 0);
    EXPECT_EQ(game.stats().errors, 0) << "no error line in the log";

    Png shot;
    ASSERT_TRUE(ReadPng(o.screenshotPath, shot)) << "the screenshot was written";
    ASSERT_EQ(glm::ivec2(shot.width, shot.height), game.window().drawableSize()) << "the window's size";
    EXPECT_EQ(shot.width, 540);
    // Not blank: a field, a slingshot and a HUD have many colours, none of them most of the picture.
    std::vector<std::uint32_t> sorted = shot.argb;
    std::sort(sorted.begin(), sorted.end());
    std::size_t distinct = 0, longest = 0, run = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        run = i > 0 && sorted[i] == sorted[i - 1] ? run + 1 : 1;
        longest = std::max(longest, run);
        distinct += run == 1 ? 1 : 0;
    }
    EXPECT_GT(distinct, 500u);
    EXPECT_LT(longest, sorted.size() / 2);

    // Where the scene puts the slingshot (its handle, low in the middle of its picture) and a
    // point only the backdrop covers (the sky above the score, where no target goes). Each pixel is
    // the object's: the same frame, its time stopped, drawn without it shows another colour there.
    const game::GameSceneRefs& refs = game.refs();
    engine::Scene& scene = game.scene();
    const engine::Screen& screen = game.session().screen();
    engine::GameObject* slingshot = scene.FindByName("Slingshot");
    engine::GameObject* background = scene.FindByName("Background");
    ASSERT_TRUE(slingshot && background);
    // The frame is a quad round its centre, drawn with the skin's material.
    auto* frame = slingshot->GetComponent<engine::MeshRenderer>();
    auto* backdrop = background->GetComponent<engine::MeshRenderer>();
    ASSERT_TRUE(frame && frame->drawnMaterial().mainTexture && backdrop);
    const glm::vec3 handle = slingshot->transform().TransformPoint(
        glm::vec3(frame->size * (glm::vec2(0.5f, 0.12f) - glm::vec2(0.5f)), 0.0f));
    auto outputOf = [&](glm::vec3 world) {
        const glm::vec3 p = refs.camera->WorldToScreenPoint(world);
        return glm::ivec2(screen.ScreenToOutput({p.x, p.y}));
    };
    const glm::ivec2 slingshotAt = outputOf(handle);
    const glm::ivec2 backdropAt = glm::ivec2(screen.ScreenToOutput(
        {static_cast<float>(screen.width()) * 0.5f, static_cast<float>(screen.height()) * 0.985f}));
    const glm::ivec3 slingshotShot = shot.At(slingshotAt), backdropShot = shot.At(backdropAt);
    EXPECT_NE(backdropShot, glm::ivec3(0)) << "not the clear colour";

    scene.time().timeScale = 0.0f;
    // A frame built and drawn only for the read: once presented, a back buffer holds no picture.
    auto pixelAt = [&](glm::ivec2 at) {
        refs.renderer->drawOnlyForCapture = true;
        game.Step();
        std::vector<std::uint8_t> rgb;
        int w = 0, h = 0;
        EXPECT_TRUE(refs.renderer->ReadPixelsRGB(rgb, w, h, engine::Capture::Output));
        refs.renderer->drawOnlyForCapture = false;
        const std::size_t i = (static_cast<std::size_t>(h - 1 - at.y) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(at.x)) * 3;
        return glm::ivec3(rgb[i], rgb[i + 1], rgb[i + 2]);
    };
    auto without = [&](engine::Component& c, glm::ivec2 at) {
        c.SetEnabled(false);
        const glm::ivec3 v = pixelAt(at);
        c.SetEnabled(true);
        return v;
    };
    const glm::ivec3 slingshotNow = pixelAt(slingshotAt), backdropNow = pixelAt(backdropAt);
    const glm::ivec3 noSlingshot = without(*frame, slingshotAt);
    const glm::ivec3 noBackdrop = without(*backdrop, backdropAt);
    EXPECT_LE(Distance(slingshotShot, slingshotNow), 8) << "the screenshot shows the slingshot as the frame does";
    EXPECT_GT(Distance(slingshotNow, noSlingshot), 40)
        << "the slingshot is drawn at " << slingshotAt.x << ", " << slingshotAt.y;
    EXPECT_GT(Distance(backdropNow, noBackdrop), 40) << "the backdrop is drawn at " << backdropAt.x << ", " << backdropAt.y;
    EXPECT_EQ(noBackdrop, glm::ivec3(0)) << "nothing else is there: the clear colour shows";
    // The slingshot's wood: red over green over blue, as the frame's picture is.
    EXPECT_GT(slingshotShot.r, slingshotShot.g);
    EXPECT_GT(slingshotShot.g, slingshotShot.b);
    EXPECT_EQ(game.Finish(), 0);
}

}  // namespace
}  // namespace app::window
