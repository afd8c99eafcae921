// `tarvonix`: the game in a window. SDL2 opens it with its OpenGL 3.3 context, the GL device
// draws the game scene, OpenAL plays its sounds (silent without a device), the UI's faces are
// Comfortaa, and the pictures are drawn at the window's size into atlas pages through the disk
// cache. The frame loop runs on real time, capped at the display's refresh rate; a script, a
// replay or the autoplay feed their inputs at their times beside the player's own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "app/service_options.h"

namespace engine {
class GlRenderDevice;
class Scene;
class Session;
}  // namespace engine

namespace game {
struct GameSceneRefs;
}

namespace platform {
class SdlWindow;
}

namespace app::headless {
struct RunStats;
}

namespace app::window {

struct WindowOptions {
    std::string dataDir;
    std::optional<std::string> language;
    std::optional<std::uint32_t> seed;
    glm::ivec2 size{0};  // 0: the remembered size, or portrait 9:16 as tall as fits
    std::string scriptPath;
    std::string replayPath;
    std::string tracePath;
    std::string recordPath;
    bool autoplay = false;
    float skill = 0.8f;
    ServiceOptions services;
    std::optional<double> seconds;  // end before the first frame whose time reaches it
    std::string screenshotPath;     // a PNG of the whole window
    std::optional<double> screenshotAt;  // the first frame whose time reaches it; none: the last

    // Ways of running that the command line does not name: tests, headless pictures, the bench.
    bool offscreen = false;          // SDL's offscreen driver: no display needed, nothing shown
    std::string statePath = "-";     // the remembered place's file; "-": the default; empty: none
    std::string artCacheDir = "-";   // "-": $XDG_CACHE_HOME/tarvonix; empty: no disk cache
    std::optional<float> fixedDt;    // every frame this long (tests, the bench)
    bool vsync = true;
    bool capFrames = true;           // sleep out the rest of each refresh period
    bool finishFrames = false;       // wait for the GPU before each present (frame timing)
    bool skipUnchangedFrames = true;
};

struct OptionsResult {
    std::optional<WindowOptions> options;
    std::string error;  // one sentence, when options is empty and help is false
    bool help = false;
};

OptionsResult ParseWindowOptions(const std::vector<std::string>& args);
extern const char* const kWindowHelp;

class WindowGame {
public:
    struct Started {
        std::unique_ptr<WindowGame> game;
        int exitCode = 0;    // 1: the window, the drawing, a font, a sound or a picture could not be had;
                             // 2: an input file or an output file could not be used
        std::string error;   // one sentence
    };
    static Started Start(const WindowOptions& options);
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    // One turn of the loop: the window's events, one frame, the present, the pause until the
    // next refresh (or a sleep while minimized, hidden or paused on a still picture). False once
    // the run has ended: the window was closed, a quit line or --seconds came.
    bool Step();
    // The quit steps (as the headless game's `quit`), the screenshot if it is still due, and the
    // outputs closed. Returns the exit code: 0, or 1 when the game logged an error line, or 2
    // when the trace, the record or the screenshot could not be written (said on stderr).
    int Finish();
    int Run() {
        while (Step()) {
        }
        return Finish();
    }

    platform::SdlWindow& window();
    engine::GlRenderDevice& device();
    engine::Session& session();
    engine::Scene& scene();
    const game::GameSceneRefs& refs() const;
    const headless::RunStats& stats() const;
    std::uint64_t framesPresented() const;
    // Milliseconds from the process's start to the first presented frame; negative before it.
    double firstFrameMs() const;
    int glErrors() const;

    // The bench's control over the feed: the autoplay plays only while this is on.
    void SetAutoplay(bool on);
    // A frame of the bench's empty state: the device clears and the window presents.
    void PresentEmptyFrame();

private:
    struct Parts;
    WindowGame();
    std::unique_ptr<Parts> p_;
};

// The command line entry (no subcommand, not --headless): returns the exit code.
int RunWindow(int argc, char** argv);

}  // namespace app::window
