/*
 * Runs the game in a desktop window, from command line to exit code. RunWindow parses the
 * arguments, starts a game and runs it; Start builds everything into one Parts object, which the
 * other methods share. Each Step takes the window's events, feeds the player's, the script's and
 * the autoplay's inputs through one PlayerFeed, advances the session and presents what was drawn.
 * A step that returns false means the run is over, and Finish then closes the outputs and works
 * out the exit code. The accessors need a game that Start has returned.
 */
#include "app/window/window_game.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <future>
#include <thread>

#include "app/app_platform.h"
#include "app/headless/autoplay.h"
#include "app/headless/output_file.h"
#include "app/headless/player_feed.h"
#include "app/headless/run_observer.h"
#include "app/headless/script.h"
#include "app/headless/trace_writer.h"
#include "app/png_file.h"
#include "app/window/drawing_setup.h"
#include "app/window/window_input.h"
#include "bench/reference/frame_load.h"
#include "engine/audio/openal/openal_audio_backend.h"
#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/render/gl/gl_render_device.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_trace.h"
#include "game/menus/menu_controller.h"
#include "game/scene/game_scene.h"
#include "game/scene/scene_values.h"
#include "game/scene/sound_bank.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/os/sdl/frame_pacer.h"
#include "platform/os/sdl/sdl_share_desktop.h"
#include "platform/os/sdl/sdl_url_opener.h"
#include "platform/os/sdl/sdl_window.h"
#include "platform/share/share_sheet.h"

namespace app::window {

using headless::OutputFile;
using headless::PlayerFeed;
using headless::RunObserver;
using headless::Script;
using headless::ScriptInput;
using headless::TraceWriter;

// RunWindow prints this for --help and adds the online services' options after it. --bench is
// listed here but read by RunBench, not by ParseWindowOptions.
const char* const kWindowHelp =
    "usage: tarvonix [options]\n"
    "\n"
    "Plays the game in a window. Mouse or touch: tap the buttons, press the pouch, pull it back\n"
    "and let go. Escape (or the mouse's back button) is the back key; F11 or Alt+Enter toggles\n"
    "fullscreen. The window keeps its size, place and fullscreen choice for the next launch.\n"
    "\n"
    "  --data-dir DIR      the player's data directory (default $XDG_DATA_HOME/tarvonix)\n"
    "  --lang CODE         language instead of the system's\n"
    "  --seed N            seed of the game's random generator\n"
    "  --size WxH          the window's size in pixels (default: as it was, or 9:16 as tall as fits)\n"
    "  --autoplay          the built-in player plays in the window\n"
    "  --skill S           its aim, 0 to 1 (default 0.8)\n"
    "  --script FILE       timed inputs fed at their times (docs/controls.md)\n"
    "  --replay FILE       a record's inputs fed at their times (its seed, size and language)\n"
    "  --trace FILE        write what happens as it happens, one JSON object per line (docs/trace.md)\n"
    "  --record FILE       write every input (the player's too) as a script --replay plays\n"
    "  --seconds S         end the run after S seconds, as a player closing the window\n"
    "  --screenshot FILE   write a PNG of the window at --at S seconds (default: the run's end)\n"
    "  --at S\n"
    "  --bench             time the empty, play and menu frames instead (--size, --frames N)\n"
    "\n"
    "Exit code 0, or 1 when the game could not start (one sentence says why: no display, no\n"
    "OpenGL 3.3, a missing font or picture) or logged an error line, or 2 when an option or a\n"
    "file given on the command line was not usable.\n";

namespace {

// The whole text must be one finite number: "0.8" passes, while "0.8x" stops short of the end and
// an empty text has nothing to read. from_chars accepts "inf" and "nan", hence the last test. On
// failure the caller must not use out.
bool ParseNumber(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

}  // namespace

// Gives exactly one of three results: help, an error sentence, or options. The options are
// gathered in a local and handed over only at the end, so a failed parse never returns half of
// them. Rules between options wait until the loop is done, so their order on the command line does
// not matter.
OptionsResult ParseWindowOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    WindowOptions o;
    bool skillGiven = false, seedGiven = false, sizeGiven = false, atGiven = false;
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--autoplay") {
            o.autoplay = true;
            continue;
        }
        std::string serviceError;
        // True means the option belongs to the services, even when its value is bad; serviceError
        // then says what was wrong.
        if (ParseServiceOption(args, i, o.services, serviceError)) {
            if (!serviceError.empty()) return fail(serviceError);
            continue;
        }
        // Checked before a value is asked for, so a mistyped option in last place is called
        // unknown rather than short of a value. An option added below must be added here too.
        const bool known = arg == "--data-dir" || arg == "--lang" || arg == "--seed" || arg == "--size" ||
                           arg == "--script" || arg == "--skill" || arg == "--seconds" || arg == "--trace" ||
                           arg == "--record" || arg == "--replay" || arg == "--screenshot" || arg == "--at";
        if (!known) return fail("unknown option " + arg);
        if (i + 1 >= args.size()) return fail(arg + " needs a value");
        // The next argument is taken as the value whatever it looks like: "--trace --record"
        // writes a trace to a file named "--record".
        const std::string& v = args[++i];
        if (arg == "--data-dir") {
            if (v.empty()) return fail("--data-dir needs a folder, not an empty name");
            o.dataDir = v;
        } else if (arg == "--lang") {
            o.language = v;
        } else if (arg == "--seed") {
            std::uint32_t seed = 0;
            if (std::string problem = headless::ReadSeed(v, seed); !problem.empty()) return fail("--seed " + problem);
            // Both bounds are allowed, so 0 and 1 are valid skills.
            o.seed = seed;
            // Kept apart from o.seed because --replay must refuse a seed that was typed, even one
            // equal to what the file holds.
            seedGiven = true;
        } else if (arg == "--size") {
            if (std::string problem = headless::ReadScreenSize(v, o.size); !problem.empty())
                return fail("--size " + problem);
            sizeGiven = true;
        } else if (arg == "--script") {
            o.scriptPath = v;
        } else if (arg == "--skill") {
            double s = 0.0;
            if (!ParseNumber(v, s) || s < 0.0 || s > 1.0) return fail("--skill takes a number from 0 to 1, not " + v);
            o.skill = static_cast<float>(s);
            skillGiven = true;
        } else if (arg == "--seconds" || arg == "--at") {
            // --seconds and --at are read by the same rules; only the field that receives the time
            // differs.
            double seconds = 0.0;
            if (std::string problem = headless::ReadRunSeconds(v, seconds); !problem.empty()) return fail(arg + " " + problem);
            (arg == "--at" ? o.screenshotAt : o.seconds) = seconds;
            atGiven = atGiven || arg == "--at";
        } else if (arg == "--trace") {
            o.tracePath = v;
        } else if (arg == "--record") {
            o.recordPath = v;
        } else if (arg == "--replay") {
            o.replayPath = v;
        } else if (arg == "--screenshot") {
            if (v.empty()) return fail("--screenshot needs a file name");
            o.screenshotPath = v;
        }
    }
    // The flag is tested and not the value, since o.skill holds a number whether or not one was
    // typed.
    if (skillGiven && !o.autoplay) return fail("--skill is the autoplay's; add --autoplay");
    if (atGiven && o.screenshotPath.empty()) return fail("--at is the screenshot's moment; add --screenshot FILE.png");
    if (!o.replayPath.empty()) {
        if (!o.scriptPath.empty() || o.autoplay)
            return fail("--replay plays its own inputs; it takes no --script or --autoplay");
        // The language needs no flag of its own: it is empty unless --lang set it.
        if (seedGiven || sizeGiven || o.language)
            return fail("--replay takes the seed, size and language from its file");
    }
    result.options = o;
    return result;
}

namespace {

using Clock = std::chrono::steady_clock;

// A window drag stops and starts; the pictures are drawn for the new size once it has rested.
constexpr double kResizeSettleSeconds = 0.3;
// While a still picture is paused, minimized or hidden, the loop wakes at least this often.
constexpr int kIdleWakeMs = 250;

// Ties the log sink's attachment to a lifetime, so a start that fails halfway detaches it as well.
// The sink is not owned and must outlive this object.
struct LogInstall {
    explicit LogInstall(platform::LogSink* s) : sink(s) { platform::Log::Attach(sink); }
    ~LogInstall() { platform::Log::Detach(sink); }
    platform::LogSink* sink;
};

bool Up(const engine::GameObject* o) { return o && o->activeInHierarchy(); }

}  // namespace

// Everything the window game holds, declared in the order it is made: it goes in reverse.
struct WindowGame::Parts {
    // A copy of what Start was given. Start then writes into it the values a replay's file names
    // and the seed finally used.
    WindowOptions options;
    // Filled while Start reads the input file, then moved into the feed; nothing reads it here
    // after that.
    Script script;
    // Written by the loading threads, so Start reads them only after taking the matching future's
    // result.
    std::string soundError, fontError;
    std::string startLog;  // when each part of the start was ready
    std::unique_ptr<platform::Resources> resources;  // assets/, for what is made before the platform

    // The files themselves. The pointers below are null when no such file was asked for, and that
    // is how the rest of the code tells; Finish sets them back to null.
    OutputFile traceOut, recordOut;
    OutputFile* traceFile = nullptr;
    OutputFile* recordFile = nullptr;
    // Its callback keeps a pointer to traceOut, which therefore has to stay declared before it.
    std::unique_ptr<TraceWriter> trace;
    std::unique_ptr<RunObserver> observer;
    // Declared after the observer it attaches, so the log lets go of the observer before that is
    // destroyed.
    std::unique_ptr<LogInstall> logInstall;
    AppPlatform platform;

    std::unique_ptr<game::SoundBank> sounds;
    std::unique_ptr<platform::SdlWindow> window;
    // The desktop's browser and clipboard, through the window (declared after it: gone first).
    std::unique_ptr<platform::SdlUrlOpener> browser;
    std::unique_ptr<platform::SdlShareDesktop> shareDesktop;
    // Made with the window's OpenGL context, so it must go before the window does.
    std::unique_ptr<engine::GlRenderDevice> device;
    std::unique_ptr<engine::OpenAlAudioBackend> audio;
    engine::UiFonts fonts;
    Pictures pictures;
    std::unique_ptr<engine::Session> session;
    std::unique_ptr<engine::Scene> scene;
    std::unique_ptr<game::GameScene> gameScene;
    std::unique_ptr<PlayerFeed> feed;
    std::unique_ptr<headless::Autoplay> bot;
    // Holds the autoplay back without destroying it; has no effect when no autoplay was made.
    bool autoplayOn = true;

    platform::FramePacer pacer;
    // The zero time point means there is no previous frame to measure from; the next step then
    // takes one refresh period as its length.
    Clock::time_point lastFrame{};
    bool pointerDown = false;
    // ended stops further steps, whoever asked for it; finished makes sure the closing work in
    // Finish is done once. A run can be ended for a while before it is finished.
    bool ended = false;
    bool finished = false;
    bool screenshotTaken = false;
    // The first output failure is kept here while the game goes on; Finish prints it and turns it
    // into exit code 2.
    bool outputFailed = false;
    std::string outputError;
    std::vector<std::uint8_t> capture;
    std::uint64_t presented = 0;
    // Milliseconds from the process's start to the first presented game frame, or -1 before there
    // was one.
    double firstFrameMs = -1.0;
    int glErrors = 0;
    bool resizePending = false;
    Clock::time_point lastResize{};

    // Usable only once gameScene exists, which during the start means after the scene is built.
    engine::Renderer& renderer() { return *gameScene->refs().renderer; }
    double now() const { return session->time(); }

    void Handle(const platform::WindowEvent& e);
    void PauseRound(const char* why);
    void TakeScreenshot();
    void SettleResize();
};

// Does nothing unless the pause button could be tapped right now and the paused panel is not
// already up, so losing the focus in a menu changes nothing.
void WindowGame::Parts::PauseRound(const char* why) {
    const game::MenuController* menu = gameScene->refs().menuController;
    if (!menu || !menu->pauseButton || !menu->pauseButton->isActiveAndEnabled() || Up(menu->pausedPanel)) return;
    platform::Log::Info(std::string("Window: ") + why + "; the round is paused");
    // The pause button's own tap, so that a record plays it back.
    feed->Click("PauseButton");
}

// Turns window events into game input or into state for the next step. Pointer positions arrive in
// window pixels and are converted to the picture's own coordinates before the feed sees them. Step
// calls this for polled events and for the ones that wake it from a sleep.
void WindowGame::Parts::Handle(const platform::WindowEvent& e) {
    using Kind = platform::WindowEvent::Kind;
    const engine::Screen& screen = session->screen();
    switch (e.kind) {
        case Kind::PointerDown:
            pointerDown = true;
            feed->Press(screen.OutputToScreen(e.position));
            break;
        case Kind::PointerMove:
            // A pointer that hovers is nothing to the game (and would fill the trace).
            if (pointerDown) feed->Move(screen.OutputToScreen(e.position));
            break;
        case Kind::PointerUp:
            // A release with no press seen before it is dropped, so the feed never gets a release
            // without its press.
            if (!pointerDown) break;
            pointerDown = false;
            // Release carries no position, so the pointer is first moved to where it was let go;
            // otherwise a shot would leave from the last reported move.
            feed->Move(screen.OutputToScreen(e.position));
            feed->Release();
            break;
        case Kind::BackDown: feed->KeyBack(); break;
        case Kind::BackUp: break;  // the key's release follows its press by a frame
        // Enter and Tab go to the UI as they are (a record keeps taps, not keys).
        case Kind::KeyDown:
        case Kind::KeyUp: FeedWindowKey(e, *gameScene->refs().input); break;
        // Only marks the end. The closing work is left to Finish, so it runs outside event
        // handling.
        case Kind::CloseRequested: ended = true; break;
        case Kind::FocusLost: PauseRound("the window lost the focus"); break;
        case Kind::FocusGained: break;
        case Kind::Minimized:
            platform::Log::Info("Window: hidden; no frames until it is shown again");
            PauseRound("the window was minimized");
            break;
        case Kind::Restored:
            platform::Log::Info("Window: shown again");
            // The window's contents may be gone after being hidden. Without this an unchanged
            // picture could be skipped as already shown, and the window would stay stale.
            renderer().Invalidate();
            break;
        case Kind::Exposed: renderer().Invalidate(); break;
        case Kind::Resized:
            // The device and the screen follow each new size at once, so taps and layout fit
            // during a drag; only the costly redrawing of the pictures waits. Each further event
            // restarts that wait: with sizes arriving at 0, 0.1 and 0.2 s, the redraw comes no
            // sooner than 0.5 s.
            device->SetScreenSize(e.size);
            session->screen().SetOutput(e.size, game::scene_values::PICTURE_MIN_ASPECT,
                                        game::scene_values::PICTURE_MAX_ASPECT);
            renderer().Invalidate();
            resizePending = true;
            lastResize = Clock::now();
            break;
    }
}

// Called once per drawn step. Redraws the pictures for the new height after a resize has rested; a
// false result with no error text means there was nothing to redraw, and is not logged.
void WindowGame::Parts::SettleResize() {
    if (!resizePending || std::chrono::duration<double>(Clock::now() - lastResize).count() < kResizeSettleSeconds) return;
    // Cleared before the attempt, so a failed redraw is not tried again each frame but only after
    // the next resize.
    resizePending = false;
    const engine::Screen& screen = session->screen();
    std::string error;
    const double before = pictures.art->scale();
    if (RescalePictures(pictures, renderer(), screen.height(), &error)) {
        platform::Log::Info("Window: the pictures were drawn again for a " + std::to_string(screen.width()) + " x " +
                            std::to_string(screen.height()) + " picture (scale " + std::to_string(before) + " to " +
                            std::to_string(pictures.art->scale()) + ")");
    } else if (!error.empty()) {
        platform::Log::Warning("Window: the pictures stay as they were drawn: " + error);
    }
    lastFrame = Clock::now();  // the drawing's time is not the game's
}

// Marked as taken before trying, so a failure is reported once and not retried each frame. Success
// returns early; whatever reaches the end is a failure for Finish to report.
void WindowGame::Parts::TakeScreenshot() {
    screenshotTaken = true;
    int w = 0, h = 0;
    std::string error;
    if (!renderer().ReadPixelsRGB(capture, w, h, engine::Capture::Output)) {
        error = "the frame could not be read";
    } else if (WritePng(options.screenshotPath, capture, w, h, &error)) {
        platform::Log::Info("Window: wrote the screenshot " + options.screenshotPath + " (" + std::to_string(w) + " x " +
                            std::to_string(h) + ")");
        return;
    }
    outputFailed = true;
    outputError = "cannot write the screenshot " + options.screenshotPath + " (" + error + ")";
}

WindowGame::WindowGame() : p_(std::make_unique<Parts>()) {}

WindowGame::~WindowGame() {
    if (p_ && p_->session && !p_->finished) Finish();
}

// Builds the game in order of need: input and output files first, so a bad path fails before a
// window appears, then the loading threads, the platform, the window with its device, the
// pictures, the sound, the scene and last the feed. Success is a set game; on failure game is
// empty and error and exitCode say why.
WindowGame::Started WindowGame::Start(const WindowOptions& given) {
    Started started;
    // Code 2 is for a file named on the command line that cannot be used, 1 for a machine or
    // installation that cannot run the game.
    auto fail = [&](int code, std::string message) {
        started.game.reset();
        started.exitCode = code;
        started.error = std::move(message);
        return std::move(started);
    };
    std::unique_ptr<WindowGame> self(new WindowGame());
    // Refers to the heap object and not to self, so it stays valid for the threads and callbacks
    // that hold it, even after self is moved into the result.
    Parts& p = *self->p_;
    // The times are gathered here and logged in one line when the first frame is presented.
    p.startLog += " entered " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart())) + ",";
    p.options = given;
    WindowOptions& o = p.options;

    // The inputs, whole, before anything opens.
    auto load = [&](const std::string& path, std::string& error) {
        std::string why;
        auto text = platform::ReadInputFile(path, &why);
        if (!text) {
            error = "cannot read " + path + ": " + why;
            return false;
        }
        headless::ScriptParseResult parsed = headless::ParseScript(*text, path);
        if (!parsed.script) {
            error = parsed.error;
            return false;
        }
        p.script = std::move(*parsed.script);
        return true;
    };
    std::string error;
    if (!o.replayPath.empty()) {
        if (!load(o.replayPath, error)) return fail(2, error);
        // Only what the file's header names replaces an option; the rest keeps its default. A
        // plain --script goes through the same loader, but its header is not applied.
        if (p.script.header.seed) o.seed = p.script.header.seed;
        if (p.script.header.size) o.size = *p.script.header.size;
        if (p.script.header.lang) o.language = p.script.header.lang;
    } else if (!o.scriptPath.empty() && !load(o.scriptPath, error)) {
        return fail(2, error);
    }
    if (!o.tracePath.empty()) {
        if (!p.traceOut.Open(o.tracePath, &error))
            return fail(2, "cannot write the trace file " + o.tracePath + " (" + error + ")");
        p.traceFile = &p.traceOut;
        // The callback copies this pointer to a member of Parts and so does not depend on Start's
        // locals.
        OutputFile* out = p.traceFile;
        p.trace = std::make_unique<TraceWriter>([out](std::string_view line) { out->Write(line); });
    }
    if (!o.recordPath.empty()) {
        if (!p.recordOut.Open(o.recordPath, &error))
            return fail(2, "cannot write the record file " + o.recordPath + " (" + error + ")");
        p.recordFile = &p.recordOut;
    }

    // The sounds take the longest of the start: rendered on their own threads meanwhile.
    p.resources = std::make_unique<platform::Resources>(AssetsDir());
    const platform::Resources& resources = *p.resources;
    // std::launch::async insists on a thread at once; the default policy may put the work off
    // until get is called, and nothing would be gained. The thread writes to p.soundError, which
    // is left alone until then.
    std::future<std::unique_ptr<game::SoundBank>> soundsMade = std::async(std::launch::async, [&resources, &p] {
        return game::SoundBank::Load(resources, &p.soundError);
    });
    std::future<bool> fontsFound = std::async(std::launch::async, [&p] { return LoadUiFonts(&p.fonts, &p.fontError); });
    // The pictures too, for the picture the window will most likely give: the size asked for, or
    // the one the window had last time (checked once the window is open).
    const std::string statePath = o.statePath == "-" ? platform::DefaultWindowStatePath() : o.statePath;
    glm::ivec2 expected = o.size;
    // A saved window counts only when no size was asked for and the window will be on screen. A
    // fullscreen one is passed over, since its saved rectangle is not the size it will open with.
    if (expected.x <= 0 && !statePath.empty() && !o.offscreen)
        if (std::optional<platform::WindowState> state = platform::LoadWindowState(statePath); state && !state->fullscreen)
            expected = {state->rect.width, state->rect.height};
    // Only the height matters for drawing the pictures, after the window's shape is fitted to the
    // allowed aspect range. 0 means there is no guess, and the pictures wait for the real window.
    const int expectedHeight =
        expected.x > 0 ? engine::FitPicture(expected, game::scene_values::PICTURE_MIN_ASPECT,
                                            game::scene_values::PICTURE_MAX_ASPECT).size.y
                       : 0;
    // Separate from error, which this thread goes on using while the drawing thread may be writing
    // here.
    std::string pictureError;
    std::future<bool> picturesDrawn;
    if (expectedHeight > 0)
        picturesDrawn = std::async(std::launch::async, [&resources, &p, &pictureError, expectedHeight] {
            // From here until the future's result is taken, p.pictures belongs to the drawing
            // thread.
            return OpenPictures(resources, p.options.artCacheDir, expectedHeight, &p.pictures, &pictureError);
        });
    // A start that fails still waits for every one: they write into the parts.
    struct Join {
        std::future<std::unique_ptr<game::SoundBank>>& sounds;
        std::future<bool>& fonts;
        std::future<bool>& pictures;
        // A future is not valid when it was never started or its result was already taken, and
        // waiting on such a one is not allowed. This object is declared after the locals and parts
        // the threads write to, so its wait comes before they are destroyed.
        ~Join() {
            if (sounds.valid()) sounds.wait();
            if (fonts.valid()) fonts.wait();
            if (pictures.valid()) pictures.wait();
        }
    } join{soundsMade, fontsFound, picturesDrawn};

    // The trace may be null. The data directory is not known yet; the platform reports it through
    // onDataDir below while it opens.
    p.observer = std::make_unique<RunObserver>(p.trace.get(), std::string());
    // Attached before the platform opens, so the lines logged while opening reach the observer
    // too.
    p.logInstall = std::make_unique<LogInstall>(p.observer.get());
    AppOptions appOptions;
    appOptions.dataDir = o.dataDir;
    appOptions.language = o.language;
    appOptions.quietInfo = true;  // the whole log is in the log file (and the trace)
    appOptions.onDataDir = [&p](const std::string& dir) { p.observer->SetDataDir(dir); };
    appOptions.onlineServices = true;
    appOptions.services = o.services;
    if (!p.platform.Open(appOptions, &error)) return fail(1, error);
    p.observer->SetCloudDir(p.platform.cloudDir());
    p.platform.SetServiceObserver(p.observer.get());
    // Without --seed, the one the game would take from the clock, said in the record.
    if (!o.seed) {
        const std::int64_t ticks = p.platform.services().clock->NowTicks();
        // Keeps the low 32 bits of the clock's ticks: 0x100000005 gives seed 5. It is stored in
        // the options, so the record's header and the autoplay use the same seed as the game.
        o.seed = static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
    }
    p.platform.services().seed = *o.seed;
    p.platform.Install();

    platform::WindowOptions windowOptions{.size = o.size,
                                          .offscreen = o.offscreen,
                                          .vsync = o.vsync,
                                          .statePath = statePath};
    p.startLog += " platform " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));
    platform::WindowOpenResult opened = platform::SdlWindow::Open(windowOptions);
    if (!opened.window) return fail(1, opened.message);
    p.window = std::move(opened.window);
    p.browser = std::make_unique<platform::SdlUrlOpener>(*p.window);
    p.platform.services().urlOpener = p.browser.get();
    p.shareDesktop = std::make_unique<platform::SdlShareDesktop>(*p.window);
    // There may be no share sheet on this platform setup; sharing through the desktop is then not
    // wired up.
    if (platform::ShareSheet* sheet = p.platform.shareSheet()) sheet->SetDesktop(p.shareDesktop.get());
    p.startLog += ", window " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));
    // Must follow the window, whose OpenGL context it draws with. The size is the drawable's in
    // pixels, which can differ from the window's size on a scaled display.
    p.device = engine::GlRenderDevice::Create(p.window->drawableSize(), &error);
    if (!p.device) return fail(1, error);
    platform::Log::Info("Drawing device: " + p.device->description());
    p.startLog += ", window and device " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));
    p.pacer.SetRefreshRate(p.window->refreshRate());

    p.session = std::make_unique<engine::Session>();
    engine::Screen& screen = p.session->screen();
    screen.SetOutput(p.window->drawableSize(), game::scene_values::PICTURE_MIN_ASPECT,
                     game::scene_values::PICTURE_MAX_ASPECT);
    // get waits for the drawing thread, and only after it may p.pictures be touched. False means
    // that nothing was drawn ahead or that drawing failed.
    const bool drawnAhead = picturesDrawn.valid() && picturesDrawn.get();
    if (p.pictures.art) p.pictures.art->FlushLog();
    // A failure is final only when it was for the height the window really has. For any other
    // height the pictures are tried again below.
    if (!drawnAhead && !pictureError.empty() && expectedHeight == screen.height()) return fail(1, pictureError);
    // With a guess of 1280 and a window that gives a 1080 high picture, the ones drawn ahead are
    // dropped and drawn again here, on this thread.
    if (!drawnAhead || expectedHeight != screen.height()) {
        // Not drawn yet, or for another size than the window gave (a screen that changed).
        p.pictures = {};
        if (!OpenPictures(resources, o.artCacheDir, screen.height(), &p.pictures, &error))
            return fail(1, error);
        p.pictures.art->FlushLog();
    }
    for (const engine::PicturePageReport& r : p.pictures.art->reports())
        platform::Log::Info("Pictures: " + r.slot + ", " + std::to_string(r.pictures) + " in a " + std::to_string(r.size.x) +
                            " x " + std::to_string(r.size.y) + " page, " +
                            (r.fromCache ? "from the cache" : "drawn") + " in " +
                            std::to_string(static_cast<int>(std::lround(r.milliseconds))) + " ms");
    p.startLog += ", pictures " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));
    p.audio = std::make_unique<engine::OpenAlAudioBackend>();
    p.startLog += ", sound device " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));

    // The first use of either result: the start waits here only for whatever the threads have not
    // finished during the platform, window and picture work above.
    if (!fontsFound.get()) return fail(1, p.fontError);
    p.sounds = soundsMade.get();
    if (!p.sounds) return fail(1, p.soundError);
    p.startLog += ", fonts and sounds " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));

    // The quit request is global to the process. One left from an earlier game would end this one
    // on its first step.
    engine::Application::ResetQuit();
    // One observer listens to the game, its prefs and its analytics, so the trace and the run's
    // counts come from a single place. They are set before the scene is built, so what happens
    // while building it is seen as well.
    p.session->SetObserver<game::GameTraceSink>(p.observer.get());
    p.session->SetObserver<game::EventObserver>(p.observer.get());
    p.session->SetObserver<game::SoundObserver>(p.observer.get());
    p.platform.prefs().SetObserver(p.observer.get());
    if (platform::Analytics* analytics = p.platform.services().analytics) analytics->SetObserver(p.observer.get());

    // The header carries what a replay cannot work out from the inputs. The size is the picture's,
    // not the window's, and the frame time is one refresh, about 0.0167 at 60 Hz. The language
    // line is left out when none was chosen.
    if (p.recordFile) {
        // Read back by --replay; its frame time is a headless replay's.
        p.recordFile->Write("# seed " + std::to_string(*o.seed) + "\n# dt " +
                            headless::ShortestFloat(1.0f / static_cast<float>(p.window->refreshRate())) + "\n# size " +
                            std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + "\n");
        if (o.language) p.recordFile->Write("# lang " + *o.language + "\n");
    }

    p.scene = std::make_unique<engine::Scene>(*p.session);
    p.session->Run(*p.scene, &p.platform.mainLoop());
    // Set before the scene is built, so events raised while building it are marked as frame 0 at
    // time 0.
    if (p.trace) p.trace->SetFrame(0, 0.0);
    p.gameScene = std::make_unique<game::GameScene>(*p.scene, game::GameSceneOptions{.renderDevice = p.device.get(),
                                                                                     .audioBackend = p.audio.get(),
                                                                                     .sounds = p.sounds.get(),
                                                                                     .assets = p.pictures.assets.get(),
                                                                                     .fonts = &p.fonts});
    // The scene is built even when assets are missing and collects the failures; only the first is
    // shown.
    if (const std::vector<std::string> failures = p.gameScene->assetFailures(); !failures.empty())
        return fail(1, "The game cannot start: " + failures.front() + ".");
    p.startLog += ", scene built " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));
    // Needs the renderer, which belongs to the game scene, so the pictures cannot go to the device
    // before this point.
    UploadPictures(p.pictures, p.renderer());
    p.renderer().skipUnchangedFrames = o.skipUnchangedFrames;
    p.startLog += ", pictures uploaded " + std::to_string(static_cast<int>(frame_load::MillisecondsSinceProcessStart()));

    // The frame length the feed and the autoplay plan with: the fixed one, or one refresh period.
    // The real frames may differ from it when no fixed step is set.
    const double step = o.fixedDt ? static_cast<double>(*o.fixedDt) : 1.0 / p.window->refreshRate();
    p.feed = std::make_unique<PlayerFeed>(*p.session, *p.scene, p.gameScene->refs(), *p.observer, p.recordFile,
                                          std::move(p.script), step);
    p.feed->SetLogPrefix("Window: ");
    if (o.autoplay) {
        headless::AutoplaySettings settings;
        settings.skill = o.skill;
        // Seeded with the game's seed, so the same seed and fixed step give the autoplay the same
        // choices.
        p.bot = std::make_unique<headless::Autoplay>(p.gameScene->refs(), settings, *o.seed, static_cast<float>(step));
    }
    started.game = std::move(self);
    return started;
}

// Runs one turn of the loop and returns false once the run is over. Inputs are fed before the
// session's frame so the game can act on them in that same frame. A turn may draw nothing, when
// the window is hidden or the picture did not change.
bool WindowGame::Step() {
    Parts& p = *p_;
    if (p.ended) return false;
    // Stops at the event that ends the run; anything queued behind a close request is not handled.
    for (platform::WindowEvent e; !p.ended && p.window->PollEvent(e);) p.Handle(e);
    if (p.ended) return false;
    if (!p.window->visible()) {
        // Nothing of the window can be seen: no frames, a sleep until something happens.
        platform::WindowEvent e;
        if (p.window->WaitEvent(e, kIdleWakeMs)) p.Handle(e);
        // The time spent hidden is neither caught up by the pacer nor counted as game time: with
        // lastFrame cleared, the next visible frame lasts one refresh period.
        p.pacer.Reset();
        p.lastFrame = {};
        return !p.ended;
    }

    const Clock::time_point started = Clock::now();
    engine::Scene& scene = *p.scene;
    float dt = 0.0f;
    if (p.options.fixedDt) {
        dt = *p.options.fixedDt;
    } else {
        dt = p.lastFrame == Clock::time_point{} ? 1.0f / static_cast<float>(p.window->refreshRate())
                                                 : std::chrono::duration<float>(started - p.lastFrame).count();
    }
    p.lastFrame = started;
    // A frame that took too long (a stall, a sleep) runs at most the engine's longest step.
    dt = std::clamp(dt, 0.0f, scene.time().maximumDeltaTime);

    // Taken before the session advances, so the end check, the inputs, the screenshot and the
    // trace of this step all use the same moment.
    const std::uint64_t frame = p.session->frame();
    const double time = p.session->time();
    if (p.trace) p.trace->SetFrame(frame, time);
    // The small margin absorbs rounding from adding up frame times: at --seconds 1, a time of
    // 0.9999999995 counts as reached. The check comes before the feeding, so no input is given to
    // a frame that will not run.
    if (p.options.seconds && time >= *p.options.seconds - 1e-9) {
        p.ended = true;
        return false;
    }
    p.feed->StepGestures(frame);
    // False means the script itself ends the run.
    if (!p.feed->FeedScript(frame, time, false)) {
        p.ended = true;
        return false;
    }
    // Comes after the script and acts through the same feed, so its taps are recorded like a
    // player's.
    if (p.bot && p.autoplayOn) p.bot->BeforeFrame(time, *p.feed);
    p.session->Frame(dt);

    // Taken after the frame is drawn and before it is presented. Without --at nothing happens
    // here, and Finish takes the picture at the end.
    if (!p.options.screenshotPath.empty() && !p.screenshotTaken && p.options.screenshotAt &&
        time >= *p.options.screenshotAt - 1e-9)
        p.TakeScreenshot();
    // Only the first frame with errors is logged, so a fault in every frame does not flood the
    // log. With 3 errors in one frame and 2 in the next, one line says 3 here and Finish reports 5
    // in all.
    if (const int errors = p.device->TakeErrorCount(); errors > 0) {
        if (p.glErrors == 0)
            platform::Log::Error("Drawing device: " + std::to_string(errors) + " OpenGL errors in frame " +
                                 std::to_string(frame) + "; the game goes on and counts them");
        p.glErrors += errors;
    }
    // A frame the renderer skipped as unchanged is not presented and not counted; the window keeps
    // showing the last one.
    if (p.renderer().frameDrawn()) {
        if (p.options.finishFrames) p.device->Finish();
        p.window->Present();
        if (p.presented++ == 0) {
            p.firstFrameMs = frame_load::MillisecondsSinceProcessStart();
            platform::Log::Info("Window: the first frame was presented " +
                                std::to_string(static_cast<int>(std::lround(p.firstFrameMs))) +
                                " ms after the start (ms since the start:" + p.startLog + ")");
            // The start's decoding and building freed far more than the game keeps (in every
            // thread's arena); hand it back now that the picture is up.
            malloc_trim(0);
        }
    }
    p.SettleResize();
    // The game's own quit, as opposed to a close of the window. It ends the run after this frame
    // has been shown.
    if (engine::Application::quitRequested()) p.ended = true;
    // Flushed every frame, so the files can be followed while the game runs and a crash loses
    // little.
    if (p.traceFile) p.traceFile->Flush();
    if (p.recordFile) p.recordFile->Flush();

    if (p.options.capFrames) {
        // A still picture while the game stands (paused, or a menu with nothing moving) needs no
        // frames until something happens: sleep on the window's events.
        const bool still = !p.renderer().frameDrawn() && scene.time().timeScale == 0.0f && !p.feed->Busy();
        if (still) {
            platform::WindowEvent e;
            // The limit matters when no event comes: a paused game that was resized gets its
            // pictures redrawn because the loop wakes at least every 250 ms, so the second wake is
            // past the 0.3 s rest.
            if (p.window->WaitEvent(e, kIdleWakeMs)) p.Handle(e);
            p.pacer.Reset();
        } else {
            p.pacer.Wait();
        }
    }
    return !p.ended;
}

// Ends the game and gives the process's exit code: 2 when an output could not be written, else 1
// when an error was logged, else 0. A second call does nothing and returns 0.
int WindowGame::Finish() {
    Parts& p = *p_;
    if (p.finished) return 0;
    p.finished = true;
    p.ended = true;
    // Covers a screenshot without --at and one whose moment was never reached. It must come before
    // the session quits, while there is still a frame to read.
    if (!p.options.screenshotPath.empty() && !p.screenshotTaken) p.TakeScreenshot();
    if (p.glErrors > 0)
        platform::Log::Error("Drawing device: " + std::to_string(p.glErrors) + " OpenGL errors in all");
    if (p.trace) p.trace->SetFrame(p.session->frame(), p.session->time());
    // Written while the record file is still open and the session still has its last time, so a
    // replay ends where this run did.
    p.feed->RecordQuit();
    if (p.trace) p.trace->Begin("quit").End();
    p.session->Quit();
    if (p.traceFile) p.traceFile->Flush();

    // Read after the session has quit, so errors logged during the quit count too.
    int code = p.observer->stats().errors > 0 ? 1 : 0;
    // The prefs and analytics stop reporting before the trace's file is closed below.
    p.platform.prefs().SetObserver(nullptr);
    if (platform::Analytics* analytics = p.platform.services().analytics) analytics->SetObserver(nullptr);
    std::string why;
    for (auto [out, what, path] : {std::tuple{p.traceFile, "trace", &p.options.tracePath},
                                   std::tuple{p.recordFile, "record", &p.options.recordPath}}) {
        // Close stands before the outputFailed test so that both files are closed even when a
        // failure is already held; only the first failure's sentence is kept.
        if (out && !out->Close(&why) && !p.outputFailed) {
            p.outputFailed = true;
            p.outputError = std::string("cannot write the ") + what + " file " + *path + " (" + why + ")";
        }
    }
    p.traceFile = p.recordFile = nullptr;
    if (p.outputFailed) {
        std::fprintf(stderr, "tarvonix: %s\n", p.outputError.c_str());
        code = 2;
    }
    return code;
}

// These references point into Parts and are good for as long as the WindowGame lives.
platform::SdlWindow& WindowGame::window() { return *p_->window; }
engine::GlRenderDevice& WindowGame::device() { return *p_->device; }
engine::Session& WindowGame::session() { return *p_->session; }
engine::Scene& WindowGame::scene() { return *p_->scene; }
const game::GameSceneRefs& WindowGame::refs() const { return p_->gameScene->refs(); }
const headless::RunStats& WindowGame::stats() const { return p_->observer->stats(); }
std::uint64_t WindowGame::framesPresented() const { return p_->presented; }
double WindowGame::firstFrameMs() const { return p_->firstFrameMs; }
int WindowGame::glErrors() const { return p_->glErrors; }
// Only holds back or releases an autoplay made at the start; without the autoplay option this has
// no effect.
void WindowGame::SetAutoplay(bool on) { p_->autoplayOn = on; }

// Clears and presents the window without touching the session, so game time stands still and the
// frame is not counted as presented. Events are taken off the queue and dropped, a close request
// among them.
void WindowGame::PresentEmptyFrame() {
    for (platform::WindowEvent e; p_->window->PollEvent(e);) {
    }
    engine::GlRenderDevice& device = *p_->device;
    device.BeginPass({.clear = true, .clearColor = {0.1f, 0.2f, 0.3f, 1.0f}});
    device.EndPass();
    device.Finish();
    p_->window->Present();
}

int RunWindow(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    OptionsResult parsed = ParseWindowOptions(args);
    // Tested before the options, which are empty when help was asked for and would otherwise be
    // reported as an error.
    if (parsed.help) {
        std::fputs(kWindowHelp, stdout);
        std::fputs("\nThe online services:\n", stdout);
        std::fputs(kServiceOptionsHelp, stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "tarvonix: %s (see tarvonix --help)\n", parsed.error.c_str());
        return 2;
    }
    WindowGame::Started started = WindowGame::Start(*parsed.options);
    if (!started.game) {
        std::fprintf(stderr, "tarvonix: %s\n", started.error.c_str());
        return started.exitCode;
    }
    // The game is destroyed when started goes out of scope, after its exit code has been taken.
    return started.game->Run();
}

}  // namespace app::window
