/*
 * Turns a command line into one complete game run with no window, and reports it as an exit code,
 * a JSON line and optional files. RunHeadless parses the arguments, Run loads a script or record
 * and insists on something that ends the run, and HeadlessRun builds platform, session and scene
 * and then steps the frames. In each frame the gestures, the script and the bot act through one
 * PlayerFeed before the session advances by the fixed frame time. One RunObserver listens to the
 * log, the game and the platform, and its counts become the summary. Construction order matters
 * throughout, because teardown runs in reverse and the output files must close last.
 */
#include "app/headless/headless.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <tuple>

#include "app/app_platform.h"
#include "app/png_file.h"
#include "app/window/drawing_setup.h"
#include "engine/render/gl/gl_render_device.h"
#include "engine/render/renderer.h"
#include "app/headless/autoplay.h"
#include "app/headless/output_file.h"
#include "app/headless/player_feed.h"
#include "app/headless/run_observer.h"
#include "app/headless/script.h"
#include "app/headless/trace_writer.h"
#include "engine/core/application.h"
#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "engine/input/input_system.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/event_manager.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/game_trace.h"
#include "game/menus/menu_controller.h"
#include "game/round/projectile.h"
#include "game/scene/game_scene.h"
#include "game/scene/sound_bank.h"
#include "platform/analytics/analytics.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "platform/share/share_sheet.h"
#include "platform/os/url_opener.h"
#include "platform/prefs/pref_store.h"

namespace app::headless {

// The defaults and ranges in this text are written by hand, so a change to HeadlessOptions, to the
// list of known options or to a range check has to be repeated here. RunHeadless prints the
// service options after it.
const char* const kHeadlessHelp =
    "usage: tarvonix --headless [options]\n"
    "\n"
    "Runs the game with no window and no sound at a fixed frame time; the same options give the\n"
    "same run. A run needs an end: --rounds, --seconds or a quit line in its script.\n"
    "\n"
    "  --data-dir DIR    the player's data directory (default $XDG_DATA_HOME/tarvonix)\n"
    "  --lang CODE       language instead of the system's\n"
    "  --seed N          seed of the game's random generator (default: from the run's fixed clock)\n"
    "  --size WxH        screen size in pixels, each side 1 to 16384 (default 1080x1920)\n"
    "  --dt SECONDS      frame time, 0.001 to 0.25 (default 1/60)\n"
    "  --script FILE     timed inputs (docs/controls.md), a file of at most 64 MiB\n"
    "  --autoplay        the built-in player starts rounds and shoots\n"
    "  --skill S         its aim, 0 to 1 (default 0.8)\n"
    "  --rounds N        end after N rounds have ended and the main panel has come up\n"
    "  --seconds S       end after S seconds, at most 31536000 (a year)\n"
    "  --trace FILE      write what happens, one JSON object per line (docs/trace.md)\n"
    "  --record FILE     write the seed, frame time, size and every input as a script\n"
    "  --replay FILE     play a record back: its seed, frame time, size and inputs\n"
    "  --screenshot FILE write a PNG of the screen, drawn offscreen with OpenGL, at --at S seconds\n"
    "  --at S            (default: the run's last frame)\n"
    "\n"
    "Prints one JSON summary line at the end. Exit code 0, or 1 when the game logged an error\n"
    "line, or 2 when the options, the script or a file were not usable, or when the trace or the\n"
    "record could not be written (the run then says why on stderr).\n";

namespace {

// Accepts the text only if all of it is one finite number: "0.5x" stops before the x and is
// refused, and so are an empty text and a leading space or plus sign. from_chars also reads "inf"
// and "nan", hence the isfinite test. `out` may have been written even when the result is false,
// so callers must test the result first.
bool ParseNumber(std::string_view text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

// The whole-number counterpart of ParseNumber. "3.5" is refused because reading stops at the
// point, and a number too large for T fails in from_chars instead of wrapping round.
template <class T>
bool ParseWhole(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

}  // namespace

// Ends in one of three ways: help, an error, or options, which are set only on the last lines. The
// first problem met from left to right wins, so --help is honoured only if nothing before it
// failed. An option given twice keeps its later value. Rules that involve two options wait until
// the loop is over, so the order of the arguments does not matter to them.
OptionsResult ParseHeadlessOptions(const std::vector<std::string>& args) {
    OptionsResult result;
    HeadlessOptions o;
    // These options have defaults, or in the seed's case a flag to match, so the stored value
    // alone would not tell whether the user gave one. The checks after the loop need to know that.
    bool seedGiven = false, dtGiven = false, sizeGiven = false, skillGiven = false;
    // Returns a copy of `result` whose options are still empty, which is how the caller recognises
    // a failure.
    auto fail = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 1; i < args.size(); ++i) {
        // A reference to the element, not to the index: it still names the option after value()
        // has moved `i` on.
        const std::string& arg = args[i];
        // Takes the next argument whatever it looks like and steps `i` past it, so that the loop
        // does not read the value as an option. Returns false when the option is the last
        // argument.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") continue;
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--autoplay") {
            o.autoplay = true;
            continue;
        }
        std::string serviceError;
        // A true result means that the argument was a service option, whether usable or not; the
        // error text tells the two apart. On false the argument falls through to the options
        // below.
        if (ParseServiceOption(args, i, o.services, serviceError)) {
            if (!serviceError.empty()) return fail(serviceError);
            continue;
        }
        // Checked before the value is fetched, so that a mistyped option at the end of the line is
        // reported as unknown and not as lacking a value. A new option needs its name here as well
        // as a branch below.
        const bool known = arg == "--data-dir" || arg == "--lang" || arg == "--seed" || arg == "--size" ||
                           arg == "--dt" || arg == "--script" || arg == "--skill" || arg == "--rounds" ||
                           arg == "--seconds" || arg == "--trace" || arg == "--record" || arg == "--replay" ||
                           arg == "--screenshot" || arg == "--at";
        if (!known) return fail("unknown option " + arg);
        if (!value(v)) return fail(arg + " needs a value");
        if (arg == "--data-dir") {
            // An empty name would silently fall back to the real profile.
            if (v.empty()) return fail("--data-dir needs a folder, not an empty name");
            o.dataDir = v;
        } else if (arg == "--lang") {
            o.language = v;
        } else if (arg == "--seed") {
            std::uint32_t seed = 0;
            // The Read functions return what is wrong as text, empty when the value was good, and
            // the option's name is put in front of it.
            if (std::string problem = ReadSeed(v, seed); !problem.empty()) return fail("--seed " + problem);
            o.seed = seed;
            seedGiven = true;
        } else if (arg == "--size") {
            if (std::string problem = ReadScreenSize(v, o.size); !problem.empty()) return fail("--size " + problem);
            sizeGiven = true;
        } else if (arg == "--dt") {
            if (std::string problem = ReadFrameTime(v, o.dt); !problem.empty()) return fail("--dt " + problem);
            dtGiven = true;
        } else if (arg == "--script") {
            o.scriptPath = v;
        } else if (arg == "--skill") {
            double s = 0.0;
            // The order counts: a NaN would pass both comparisons, but ParseNumber has already
            // refused it.
            if (!ParseNumber(v, s) || s < 0.0 || s > 1.0) return fail("--skill takes a number from 0 to 1, not " + v);
            o.skill = static_cast<float>(s);
            skillGiven = true;
        } else if (arg == "--rounds") {
            int n = 0;
            if (!ParseWhole(v, n) || n < 1) return fail("--rounds takes a whole number of rounds, 1 or more, not " + v);
            o.rounds = n;
        } else if (arg == "--seconds") {
            double seconds = 0.0;
            if (std::string problem = ReadRunSeconds(v, seconds); !problem.empty()) return fail("--seconds " + problem);
            o.seconds = seconds;
        } else if (arg == "--trace") {
            o.tracePath = v;
        } else if (arg == "--record") {
            o.recordPath = v;
        } else if (arg == "--replay") {
            o.replayPath = v;
        } else if (arg == "--screenshot") {
            if (v.empty()) return fail("--screenshot needs a file name");
            o.screenshotPath = v;
        } else if (arg == "--at") {
            double at = 0.0;
            if (std::string problem = ReadRunSeconds(v, at); !problem.empty()) return fail("--at " + problem);
            o.screenshotAt = at;
        }
    }
    if (o.screenshotAt && o.screenshotPath.empty()) return fail("--at is the screenshot's moment; add --screenshot FILE.png");
    if (skillGiven && !o.autoplay) return fail("--skill is the autoplay's; add --autoplay");
    // Run fills these settings from the record's header, and the record already holds the inputs,
    // so a second source for either is refused. Options that only end or observe the run, such as
    // --seconds, --trace and --screenshot, may still go with --replay.
    if (!o.replayPath.empty()) {
        if (!o.scriptPath.empty() || o.autoplay)
            return fail("--replay plays its own inputs; it takes no --script or --autoplay");
        if (seedGiven || dtGiven || sizeGiven || o.language)
            return fail("--replay takes the seed, frame time, size and language from its file");
    }
    result.options = o;
    return result;
}

namespace {

class HeadlessBrowser final : public platform::UrlOpener {
public:
    // Reports success, so the game carries on as if the page had opened.
    bool OpenUrl(std::string_view url) override {
        platform::Log::Info("Headless: the browser would open " + std::string(url));
        return true;
    }
};

// No desktop here either: what the share sheet's buttons would do is a line of the log.
class HeadlessShareDesktop final : public platform::ShareDesktop {
public:
    bool SetClipboardText(std::string_view text) override {
        platform::Log::Info("Headless: the clipboard would hold " + std::string(text));
        return true;
    }
    bool OpenFolder(std::string_view folderUri) override {
        platform::Log::Info("Headless: the file manager would open " + std::string(folderUri));
        return true;
    }
};

// The run: the platform, the scene, the observers, and the feed of inputs.
class HeadlessRun {
public:
    // Keeps a reference to the options, which must therefore outlive the run, CloseOutputs
    // included. The script is owned, and Execute moves it on into the feed, so one HeadlessRun
    // serves for one Execute.
    HeadlessRun(const HeadlessOptions& options, Script script) : options_(options), script_(std::move(script)) {}
    RunResult Execute();
    // Closes the trace and the record once the platform has gone (its closing lines are traced
    // too); a file that did not get every line makes the run fail.
    void CloseOutputs(RunResult& result);

private:
    bool MainPanelUp() const;

    const HeadlessOptions& options_;
    Script script_;
    double dt_ = 1.0 / 60.0;
    std::uint64_t frame_ = 0;

    // Members and not locals of Execute, because lines still arrive while Execute's locals are
    // being destroyed. The pointers below stay null unless the file was asked for and did open;
    // the writes and CloseOutputs go by them.
    OutputFile traceOut_, recordOut_;
    OutputFile* traceFile_ = nullptr;
    OutputFile* recordFile_ = nullptr;
    std::unique_ptr<TraceWriter> trace_;
    // Declared after trace_ so that it is destroyed first: it holds a plain pointer to the writer.
    std::unique_ptr<RunObserver> observer_;
    // Set from the GameScene that Execute builds, so it may be used only while that scene exists.
    // Screenshot and MainPanelUp both rely on it.
    const game::GameSceneRefs* refs_ = nullptr;
    // For --screenshot: the assets' resources outlive the pictures made from them.
    std::unique_ptr<platform::Resources> drawingResources_;
    // Declared after the resources it draws from, so it is destroyed before them. As a member it
    // also outlives the scene in Execute, which borrows its device, assets and fonts.
    std::unique_ptr<window::OffscreenDrawing> drawing_;
    bool Screenshot(RunResult& result);
};

// Reads the renderer's output and writes it as a PNG. On failure it fills `result` with exit code
// 2 and the reason, and Execute returns that at once, without a summary.
bool HeadlessRun::Screenshot(RunResult& result) {
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    // Stands for a failed read, since in that case WritePng is not reached; WritePng is handed the
    // same string for its own reason.
    std::string error = "the frame could not be read";
    if (refs_->renderer->ReadPixelsRGB(rgb, w, h, engine::Capture::Output) &&
        WritePng(options_.screenshotPath, rgb, w, h, &error))
        return true;
    result.exitCode = 2;
    result.error = "cannot write the screenshot " + options_.screenshotPath + " (" + error + ")";
    return false;
}

// A scene without a menu or a main panel counts as one whose panel is not up.
bool HeadlessRun::MainPanelUp() const {
    const game::MenuController* menu = refs_->menuController;
    return menu && menu->mainPanel && menu->mainPanel->activeInHierarchy();
}

// Takes the run's observers out again: the log sink after the platform has gone (its closing
// lines count), the others before it.
struct LogInstall {
    explicit LogInstall(platform::LogSink* s) : sink(s) { platform::Log::Attach(sink); }
    ~LogInstall() { platform::Log::Detach(sink); }
    platform::LogSink* sink;
};

// The platform's own observers; the game's hang off the run's session and go with it.
struct ObserverInstall {
    ~ObserverInstall() {
        if (prefs) prefs->SetObserver(nullptr);
        if (analytics) analytics->SetObserver(nullptr);
    }
    platform::PrefStore* prefs = nullptr;
    platform::Analytics* analytics = nullptr;
};

// Builds a JSON array: 3 and 7 give "[3,7]", and no values give "[]". The comma goes before every
// element but the first.
std::string JsonList(const std::vector<int>& values) {
    std::string s = "[";
    for (std::size_t i = 0; i < values.size(); ++i) s += (i ? "," : "") + std::to_string(values[i]);
    return s + "]";
}

// Sets everything up, steps frames until something ends the run, then builds the summary. A return
// before the summary leaves it empty and carries exit code 2. Installations are undone by the
// destructors of the locals, on early returns as well, so the order of the declarations is also
// the order of teardown, reversed.
RunResult HeadlessRun::Execute() {
    RunResult result;
    auto cannot = [&](std::string message) {
        result.exitCode = 2;
        result.error = std::move(message);
        return result;
    };
    // The float widened, not 1.0 / 60.0 worked out anew: the session is stepped by this same
    // float, about 0.0166666675, and turning seconds into frame numbers has to use the value the
    // frames really have.
    dt_ = static_cast<double>(options_.dt);
    // Opened before the run's log: the window's own lines are not the game's, and a run with a
    // picture traces what the same run without one does.
    if (!options_.screenshotPath.empty()) {
        drawingResources_ = std::make_unique<platform::Resources>(AssetsDir());
        drawing_ = std::make_unique<window::OffscreenDrawing>();
        std::string why;
        if (!window::OpenOffscreenDrawing(options_.size, *drawingResources_, drawing_.get(), &why))
            return cannot("cannot draw the screenshot: " + why);
    }

    std::string why;
    // Both files are opened before the platform and the scene, so a path that cannot be written
    // stops the run before its first frame.
    if (!options_.tracePath.empty()) {
        if (!traceOut_.Open(options_.tracePath, &why))
            return cannot("cannot write the trace file " + options_.tracePath + " (" + why + ")");
        traceFile_ = &traceOut_;
    }
    if (!options_.recordPath.empty()) {
        if (!recordOut_.Open(options_.recordPath, &why))
            return cannot("cannot write the record file " + options_.recordPath + " (" + why + ")");
        recordFile_ = &recordOut_;
    }
    if (traceFile_) {
        OutputFile* out = traceFile_;
        // Captures the file's address by value, so the writer does not depend on traceFile_, which
        // CloseOutputs sets to null.
        trace_ = std::make_unique<TraceWriter>([out](std::string_view line) { out->Write(line); });
    }
    // Made even without a trace, when it gets a null writer: the summary, the exit code and the
    // count of rounds all come from its stats.
    observer_ = std::make_unique<RunObserver>(trace_.get(), std::string());

    // Must stay above platformServices: locals are destroyed in reverse, so the sink is detached
    // only after the platform's destructor has logged its last lines.
    LogInstall logInstall(observer_.get());
    AppPlatform platformServices;
    AppOptions appOptions;
    appOptions.dataDir = options_.dataDir;
    appOptions.language = options_.language;
    appOptions.deterministic = true;
    appOptions.quietInfo = true;  // the whole log is in the trace and the log file
    // Known before the store opens: a damaged store's line names its folder as $DATA too.
    appOptions.onDataDir = [this](const std::string& dir) { observer_->SetDataDir(dir); };
    appOptions.onlineServices = true;
    appOptions.services = options_.services;
    std::string error;
    if (!platformServices.Open(appOptions, &error)) return cannot(error);
    observer_->SetCloudDir(platformServices.cloudDir());
    platformServices.SetServiceObserver(observer_.get());
    platformServices.Install();
    // No browser here: a page the game opens is a line of the log (and of the trace).
    HeadlessBrowser browser;
    platformServices.services().urlOpener = &browser;
    HeadlessShareDesktop shareDesktop;
    if (platform::ShareSheet* sheet = platformServices.shareSheet()) sheet->SetDesktop(&shareDesktop);
    platform::ManualClock& clock = *platformServices.manualClock();
    // Read once, before any frame moves the clock: a seed not given is cut from it, and DriveClock
    // below gets it as the starting point.
    const std::int64_t startTicks = clock.NowTicks();
    engine::Session session;
    // Without --seed, the seed the game would take from the clock at its start, said out loud.
    const std::uint32_t seed =
        options_.seed.value_or(static_cast<std::uint32_t>(static_cast<std::uint64_t>(startTicks) & 0xFFFFFFFFu));
    // A given seed of 0 counts as given, because value_or looks at presence and not at the value.
    // Otherwise the low 32 bits of the start ticks are used: 4294967301 ticks would give seed 5.
    // The same number goes to the record, the bot and the summary.
    platformServices.services().seed = seed;
    session.screen().SetResolution(options_.size.x, options_.size.y);
    // The request is read through a static call and not through this session, so one left over
    // from an earlier run in the same process would end this run after its first frame.
    engine::Application::ResetQuit();

    // Declared after platformServices, so its destructor clears the observers while the stores
    // still exist. Its pointers are null until the lines below set them, and a null one is
    // skipped.
    ObserverInstall install;
    session.SetObserver<game::GameTraceSink>(observer_.get());
    session.SetObserver<game::EventObserver>(observer_.get());
    session.SetObserver<game::SoundObserver>(observer_.get());
    platformServices.prefs().SetObserver(observer_.get());
    install.prefs = &platformServices.prefs();
    if (platform::Analytics* analytics = platformServices.services().analytics) {
        analytics->SetObserver(observer_.get());
        install.analytics = analytics;
    }

    // The header that Run reads back for --replay, written before any input. With seed 7 and the
    // default size it holds "# seed 7" and "# size 1080x1920"; Run refuses a record without the
    // seed line. The language is written only if one was given, since otherwise the system's was
    // used.
    if (recordFile_) {
        recordFile_->Write("# seed " + std::to_string(seed) + "\n# dt " + ShortestFloat(options_.dt) + "\n# size " +
                           std::to_string(options_.size.x) + "x" + std::to_string(options_.size.y) + "\n");
        if (options_.language) recordFile_->Write("# lang " + *options_.language + "\n");
    }

    // Every sound is made before the scene: a definition that is missing or wrong stops the start.
    std::string soundError;
    const std::unique_ptr<game::SoundBank> sounds =
        game::SoundBank::Load(*platformServices.services().resources, &soundError);
    if (!sounds) return cannot(soundError);

    engine::Scene scene(session);
    session.Run(scene, &platformServices.mainLoop());
    session.DriveClock(&clock, startTicks);
    // Gives what is traced while the scene is being built a frame and a time; the loop sets both
    // anew on every pass.
    if (trace_) trace_->SetFrame(0, 0.0);
    // The scene gets a plain pointer, so `sounds` has to be declared before gameScene in order to
    // outlive it.
    game::GameSceneOptions sceneOptions{.sounds = sounds.get()};
    if (drawing_) {
        sceneOptions.renderDevice = drawing_->device.get();
        sceneOptions.assets = drawing_->pictures.assets.get();
        sceneOptions.fonts = &drawing_->fonts;
    }
    game::GameScene gameScene(scene, sceneOptions);
    refs_ = &gameScene.refs();
    if (drawing_) {
        drawing_->pictures.art->FlushLog();
        window::UploadPictures(drawing_->pictures, *refs_->renderer);
        refs_->renderer->drawOnlyForCapture = true;
    }
    bool shotTaken = false;
    // Names the first failure and counts the others: three failures read "cannot load X (and 2
    // more)".
    if (const std::vector<std::string> failures = gameScene.assetFailures(); !failures.empty())
        return cannot("cannot load " + failures.front() +
                      (failures.size() > 1 ? " (and " + std::to_string(failures.size() - 1) + " more)" : ""));

    PlayerFeed feed(session, scene, *refs_, *observer_, recordFile_, std::move(script_), dt_);
    std::unique_ptr<Autoplay> bot;
    if (options_.autoplay) {
        AutoplaySettings settings;
        settings.skill = options_.skill;
        bot = std::make_unique<Autoplay>(*refs_, settings, seed, options_.dt);
    }

    // The largest 64-bit number stands for "no end", so the loop can compare without asking
    // whether a limit was set. With --seconds 2 at the default frame time the end is about frame
    // 120.
    const std::uint64_t endFrame = options_.seconds ? FrameOfTime(*options_.seconds, dt_) : ~std::uint64_t{0};
    // Set only when rounds are given without seconds, which is why the warning in the loop may
    // read options_.rounds unchecked. At the default frame time, the default limit of 3600 seconds
    // is about 216000 frames.
    const std::uint64_t limitFrame =
        (!options_.seconds && options_.rounds) ? FrameOfTime(options_.secondsLimit, dt_) : ~std::uint64_t{0};
    int roundsSeen = 0;
    bool panelWasUp = false;
    bool endAfterFrame = false;
    for (;;) {
        frame_ = session.frame();
        const double time = session.time();
        if (trace_) trace_->SetFrame(frame_, time);
        // Tested at the top, after the frame number and the trace have moved on. frame_ is then
        // the number of a frame that will not run; counting from 0, that equals the number of
        // frames finished, which the summary prints.
        if (endAfterFrame || frame_ >= endFrame) break;
        if (frame_ >= limitFrame) {
            platform::Log::Warning("Headless: stopped at the time limit before " + std::to_string(*options_.rounds) +
                                   " rounds had ended");
            break;
        }
        // Inputs go in before the frame that is to see them, in a fixed order: gestures already
        // under way, then the script, then the bot. Changing the order could change what a run
        // with the same options does.
        feed.StepGestures(frame_);
        // False ends the run here: neither the bot nor this frame runs any more.
        if (!feed.FeedScript(frame_, time, true)) break;
        if (bot) bot->BeforeFrame(time, feed);
        session.Frame(options_.dt);
        if (options_.afterFrame) options_.afterFrame(frame_ + 1, scene.time().time);
        // Taken after the frame has run, and once only. If --at lies beyond the run's end this is
        // not reached, and the check after the loop takes the last frame instead.
        if (drawing_ && !shotTaken && options_.screenshotAt && FrameOfTime(*options_.screenshotAt, dt_) <= frame_) {
            shotTaken = true;
            if (!Screenshot(result)) return result;
        }

        const bool panelUp = MainPanelUp();
        // Looks for the panel's rise and not for its being up, since it stays up over many frames.
        // The showing at launch counts nothing, as no round has ended by then. With --rounds 1,
        // the first rise after a finished round ends the run.
        if (panelUp && !panelWasUp && observer_->stats().roundsEndedUnseen > 0) {
            observer_->stats().roundsEndedUnseen = 0;
            ++roundsSeen;
            if (options_.rounds && roundsSeen >= *options_.rounds) endAfterFrame = true;
        }
        panelWasUp = panelUp;
        if (engine::Application::quitRequested()) endAfterFrame = true;
        // A run that crashes still leaves every frame it finished on disk.
        if (traceFile_) traceFile_->Flush();
        if (recordFile_) recordFile_->Flush();
    }
    // Serves a run without --at and one that ended before that moment. It comes before the session
    // quits, while the scene is still as the last frame left it.
    if (drawing_ && !shotTaken && !Screenshot(result)) return result;
    // Run accepts a quit input as the end of a run, so a record that closes with one can be
    // replayed without --rounds or --seconds.
    feed.RecordQuit();
    if (trace_) trace_->Begin("quit").End();
    session.Quit();

    const RunStats& stats = observer_->stats();
    std::vector<int> scores[3];
    int started[3] = {};
    for (const RunStats::Round& r : stats.rounds) {
        // The modes index arrays of three, so a value outside the range is dropped before the
        // subtraction. The range has to stay three wide: a further mode needs larger arrays and
        // its own field in the summary.
        if (r.mode < game::Constants::MODE_ENDLESS || r.mode > game::Constants::MODE_BUNNY) continue;
        ++started[r.mode - game::Constants::MODE_ENDLESS];
        // A round left before its result counts as started but adds no score, so a list of scores
        // can be shorter than its count of rounds.
        if (r.hasResult) scores[r.mode - game::Constants::MODE_ENDLESS].push_back(r.score);
    }
    const game::GameManager* gm = refs_->gameManager;
    // Put together by hand, which works because the values are all numbers or lists of numbers and
    // nothing needs escaping. Without a game manager the best scores and the stars are written as
    // 0.
    std::string s = "{\"frames\":" + std::to_string(frame_);
    s += ",\"seconds\":";
    TraceWriter::AppendNumber(s, session.time());
    s += ",\"seed\":" + std::to_string(seed);
    s += ",\"rounds\":{\"endless\":" + std::to_string(started[0]) + ",\"time\":" + std::to_string(started[1]) +
         ",\"bunny\":" + std::to_string(started[2]) + "}";
    s += ",\"scores\":{\"endless\":" + JsonList(scores[0]) + ",\"time\":" + JsonList(scores[1]) +
         ",\"bunny\":" + JsonList(scores[2]) + "}";
    s += ",\"best\":{\"endless\":" + std::to_string(gm ? gm->GetBestScoreEndless() : 0) +
         ",\"time\":" + std::to_string(gm ? gm->GetBestScoreTime() : 0) +
         ",\"bunny\":" + std::to_string(gm ? gm->GetBestScoreBunny() : 0) + "}";
    s += ",\"stars\":" + std::to_string(gm ? gm->starsCount : 0);
    s += ",\"shots\":" + std::to_string(stats.shots);
    s += ",\"hits\":" + std::to_string(stats.hits);
    s += ",\"bullseyes\":" + std::to_string(stats.bullseyes);
    s += ",\"warnings\":" + std::to_string(stats.warnings);
    s += ",\"errors\":" + std::to_string(stats.errors);
    s += "}";
    result.summary = std::move(s);
    result.exitCode = stats.errors > 0 ? 1 : 0;
    return result;
}

void HeadlessRun::CloseOutputs(RunResult& result) {
    std::string why;
    for (auto [out, what, path] : {std::tuple{traceFile_, "trace", &options_.tracePath},
                                   std::tuple{recordFile_, "record", &options_.recordPath}}) {
        // Close stands before the test for an earlier error, so both files are closed even when
        // the run has already failed. The first error is kept: a failed start is not hidden by a
        // failed close, and the trace's error goes before the record's. The summary stays, so such
        // a run can report both.
        if (out && !out->Close(&why) && result.error.empty()) {
            result.exitCode = 2;
            result.error = std::string("cannot write the ") + what + " file " + *path + " (" + why + ")";
        }
    }
    traceFile_ = recordFile_ = nullptr;
}

}  // namespace

RunResult Run(const HeadlessOptions& options) {
    Script script;
    // A copy, because a replay overrides settings in it. HeadlessRun refers to it until
    // CloseOutputs has returned.
    HeadlessOptions effective = options;
    auto load = [](const std::string& path, Script& out, std::string& error) {
        std::string why;
        auto text = platform::ReadInputFile(path, &why);
        if (!text) {
            error = "cannot read " + path + ": " + why;
            return false;
        }
        ScriptParseResult parsed = ParseScript(*text, path);
        if (!parsed.script) {
            error = parsed.error;
            return false;
        }
        out = std::move(*parsed.script);
        return true;
    };
    RunResult failed;
    failed.exitCode = 2;
    if (!options.replayPath.empty()) {
        if (!load(options.replayPath, script, failed.error)) return failed;
        const ScriptHeader& h = script.header;
        if (!h.seed) {
            failed.error = options.replayPath + " has no \"# seed N\" line; --replay plays files that --record wrote";
            return failed;
        }
        // The reader has put every header value through the options' checks.
        effective.seed = h.seed;
        // Only the seed is required of a record. A value its header lacks stays as the caller set
        // it; from the command line that is the default, since --replay refuses these options.
        if (h.dt) effective.dt = *h.dt;
        if (h.size) effective.size = *h.size;
        if (h.lang) effective.language = h.lang;
    } else if (!options.scriptPath.empty()) {
        if (!load(options.scriptPath, script, failed.error)) return failed;
    }
    // The quit line is searched for among the inputs loaded above, whatever its time. The time
    // limit does not count as an end, and it guards only runs with --rounds and no --seconds, so a
    // run that relies on its quit line has no limit.
    bool quits = false;
    for (const ScriptInput& in : script.inputs) quits = quits || in.kind == ScriptInput::Kind::Quit;
    if (!effective.rounds && !effective.seconds && !quits) {
        failed.error = "a headless run needs an end: --rounds N, --seconds S or a quit line in its script";
        return failed;
    }
    HeadlessRun run(effective, std::move(script));
    RunResult result = run.Execute();
    // Has to follow Execute's return: by then the platform is destroyed and its closing lines are
    // in the trace.
    run.CloseOutputs(result);
    return result;
}

}  // namespace app::headless

namespace app {

// Help and the summary go to stdout and errors to stderr, so a caller can read the JSON line by
// itself. Unusable arguments return 2 before anything of the game is set up. Summary and error are
// tested separately, because a run that finished but could not close a file has both.
int RunHeadless(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    headless::OptionsResult parsed = headless::ParseHeadlessOptions(args);
    if (parsed.help) {
        std::fputs(headless::kHeadlessHelp, stdout);
        std::fputs("\nThe online services (answers follow the frame loop, but for a real connectivity check;\nthe user is \"Player\"):\n", stdout);
        std::fputs(kServiceOptionsHelp, stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "tarvonix: %s (see tarvonix --headless --help)\n", parsed.error.c_str());
        return 2;
    }
    headless::RunResult result = headless::Run(*parsed.options);
    if (!result.summary.empty()) std::printf("%s\n", result.summary.c_str());
    if (!result.error.empty()) std::fprintf(stderr, "tarvonix: %s\n", result.error.c_str());
    return result.exitCode;
}

}  // namespace app
