/*
 * Runs the window game through three timed states and prints one JSON line for each. RunBench
 * reads its options, makes a throwaway player folder and starts a WindowGame set to run unpaced.
 * The order of the states matters: empty frames come first, before any game step, then the menu
 * with the autoplay held back, then a round it plays. Each state is reached by stepping until a
 * condition holds and is then measured over the same number of frames. The folder outlives the
 * game and is removed on the way out.
 */
#include "app/window/frame_bench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless/script.h"
#include "app/window/window_game.h"
#include "bench/reference/frame_load.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/gl/gl_render_device.h"
#include "engine/render/renderer.h"
#include "game/foundation/constants.h"
#include "game/menus/menu_controller.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "platform/prefs/sqlite_pref_store.h"

namespace app::window {

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool Up(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

// What a state's frames drew, on average: the load its reference must match.
struct Load {
    // These start as sums over the frames and are divided by the frame count before printing. The
    // two effect counters below are not: they stay totals for the whole state.
    double draws = 0, vertices = 0, worldDrawables = 0, uiDrawables = 0;
    std::uint64_t effectRuns = 0, effectReuses = 0;
};

void Print(const char* state, std::vector<double>& times, const Load& load, double firstFrameMs, glm::ivec2 size,
           int offState) {
    // The median and the 95th percentile show the usual frame and the slow ones separately, so one
    // stall does not shift the main figure as it would a mean.
    const frame_load::Summary s = frame_load::Summarize(times);
    std::printf("{\"program\": \"tarvonix\", \"state\": \"%s\", \"median_ms\": %.3f, \"p95_ms\": %.3f, \"frames\": %zu, "
                "\"first_frame_ms\": %.1f, \"peak_rss_mb\": %.1f, \"width\": %d, \"height\": %d, \"draws\": %.1f, "
                "\"vertices\": %.0f, \"world_drawables\": %.1f, \"ui_drawables\": %.1f, \"blur_runs\": %llu, "
                "\"blur_reuses\": %llu, \"frames_out_of_state\": %d}\n",
                state, s.median, s.p95, times.size(), firstFrameMs, frame_load::PeakResidentMegabytes(), size.x, size.y,
                load.draws, load.vertices, load.worldDrawables, load.uiDrawables,
                static_cast<unsigned long long>(load.effectRuns), static_cast<unsigned long long>(load.effectReuses),
                offState);
    std::fflush(stdout);
}

}  // namespace

int RunBench(int argc, char** argv) {
    glm::ivec2 size{frame_load::kWidth, frame_load::kHeight};
    int frames = frame_load::kFrames;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--bench") continue;
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tarvonix: %s needs a value (tarvonix --bench [--size WxH] [--frames N])\n", argv[i]);
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--size") {
            if (std::string problem = headless::ReadScreenSize(value, size); !problem.empty()) {
                std::fprintf(stderr, "tarvonix: --size %s\n", problem.c_str());
                return 2;
            }
        } else if (arg == "--frames") {
            // atoi gives 0 for text that does not start with a number, so the range check below
            // refuses such text along with a real 0.
            frames = std::atoi(value.c_str());
            if (frames < 1 || frames > 100000) {
                std::fprintf(stderr, "tarvonix: --frames takes 1 to 100000 frames, not %s\n", value.c_str());
                return 2;
            }
        } else {
            std::fprintf(stderr, "tarvonix: unknown option %s (tarvonix --bench [--size WxH] [--frames N])\n", argv[i]);
            return 2;
        }
    }

    // A later launch's player, who has answered the consent question: the main panel comes first.
    char pattern[] = "/tmp/tarvonix-bench-XXXXXX";
    // mkdtemp writes the folder's final name over the X's in place, so the pattern must be a
    // writable array and is copied to dataDir only afterwards.
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "tarvonix: cannot make a folder for the bench's player (%s)\n", std::strerror(errno));
        return 1;
    }
    const std::string dataDir = pattern;
    // Declared before the game, so it is destroyed after it: the game has let go of its files by
    // the time the folder goes. The error_code form keeps a failed removal from throwing out of a
    // destructor.
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dataDir};
    {
        // The inner scope closes this store before WindowGame::Start opens the same folder.
        auto store = platform::SqlitePrefStore::Open(dataDir);
        if (!store) return 1;
        store->SetInt("first_start", 0);
        store->SetInt("consent", game::Constants::CONSENT_AGREE);
        store->Save();
    }

    WindowOptions o;
    o.dataDir = dataDir;
    o.size = size;
    o.seed = 1;
    // Needed even though the menu is measured without it: the autoplay is made only at the start,
    // and SetAutoplay merely lets it act or holds it.
    o.autoplay = true;
    o.skill = 1.0f;  // hits nearly every stone: the round goes on
    o.statePath = "";
    o.services.connectivityUrl = "http://127.0.0.1:9/";  // refused at once: no request leaves the machine
    // Each step advances the game by the same amount however long it took to draw, so a slow
    // machine plays the same frames as a fast one.
    o.fixedDt = 1.0f / 60.0f;
    o.vsync = false;
    o.capFrames = false;
    // Waiting for the GPU before each present puts the drawing itself into the measured time, not
    // just the sending of commands.
    o.finishFrames = true;
    // An unchanged picture would otherwise cost almost nothing and pull the menu's times down.
    o.skipUnchangedFrames = false;
    WindowGame::Started started = WindowGame::Start(o);
    if (!started.game) {
        std::fprintf(stderr, "tarvonix: %s\n", started.error.c_str());
        return started.exitCode;
    }
    WindowGame& game = *started.game;
    const glm::ivec2 drawn = game.device().ScreenSize();
    const game::GameSceneRefs& refs = game.refs();
    engine::Renderer& renderer = *refs.renderer;
    engine::GlRenderDevice& device = game.device();

    // Times only the call to frame; the counters and the state check are read after the clock has
    // stopped. The device and renderer counters run on from the start, so copies taken beforehand
    // are subtracted. With 600 frames and 12000 more draw calls, draws comes out as 20.0. Frames
    // after which inState is false are still timed, and are counted in off.
    auto measure = [&](const char* state, auto frame, auto inState) {
        std::vector<double> times;
        times.reserve(static_cast<std::size_t>(frames));
        Load load;
        const engine::DeviceStats before = device.stats();
        const engine::RendererStats r0 = renderer.stats();
        int off = 0;
        for (int i = 0; i < frames; ++i) {
            const Clock::time_point t0 = Clock::now();
            frame();
            times.push_back(Ms(Clock::now() - t0));
            load.worldDrawables += renderer.stats().lastWorldDrawables;
            load.uiDrawables += renderer.stats().lastUiDrawables;
            off += inState() ? 0 : 1;
        }
        const double n = frames;
        load.draws = static_cast<double>(device.stats().drawCalls - before.drawCalls) / n;
        load.vertices = static_cast<double>(device.stats().vertices - before.vertices) / n;
        load.worldDrawables /= n;
        load.uiDrawables /= n;
        load.effectRuns = renderer.stats().effectRuns - r0.effectRuns;
        load.effectReuses = renderer.stats().effectReuses - r0.effectReuses;
        Print(state, times, load, game.firstFrameMs(), drawn, off);
    };
    auto step = [&] { game.Step(); };
    auto menuUp = [&] { return refs.menuController && Up(refs.menuController->mainPanel); };
    auto playing = [&] { return !menuUp() && refs.projectile && refs.projectile->isActive; };
    // Steps for at least the given session time and then on until the condition holds, so a state
    // that is up early still gets time to settle. Gives up when the game ends or 60 more seconds
    // of session time pass: with 1.5 asked for, at 61.5 after the call.
    auto runFor = [&](double seconds, auto until) {
        const double end = game.session().time() + seconds;
        while (game.session().time() < end || !until()) {
            if (!game.Step()) return false;
            if (game.session().time() > end + 60.0) return false;  // it never came
        }
        return true;
    };

    // These frames do not advance the session, so the game is still at its very start when the
    // menu is awaited. No game frame has been presented yet either, so the empty state's line
    // carries a first_frame_ms of -1.0.
    for (int i = 0; i < frame_load::kWarmupFrames; ++i) game.PresentEmptyFrame();
    measure("empty", [&] { game.PresentEmptyFrame(); }, [] { return true; });

    game.SetAutoplay(false);
    // Returning early here still ends the game in order: its destructor calls Finish when nobody
    // has.
    if (!runFor(1.5, menuUp)) {
        std::fprintf(stderr, "tarvonix: the main panel did not come up\n");
        return 1;
    }
    measure("menu", step, menuUp);

    game.SetAutoplay(true);
    if (!runFor(3.0, playing)) {
        std::fprintf(stderr, "tarvonix: the autoplay did not start a round\n");
        return 1;
    }
    measure("play", step, playing);
    const int code = game.Finish();
    return code;
}

}  // namespace app::window
