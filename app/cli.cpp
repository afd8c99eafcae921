/*
 * Turns the program's arguments into one action and an exit code. RunCli calls RunCommand, which
 * first tries the modes that read their own arguments and hands them the raw words; the rest goes
 * through Parse into an Args. If that shows no tool word and no plain request for help or version,
 * the raw arguments go to the window game. The order of these tests matters, because Parse reports
 * options it does not know as errors. RunCli checks last that standard output took what was
 * printed.
 */
#include "app/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_platform.h"
#include "app/art_tools.h"
#include "app/headless/headless.h"
#include "app/profile_tools.h"
#include "app/save_data_tool.h"
#include "app/service_options.h"
#include "game/foundation/profile_values.h"
#include "app/sound_tools.h"
#include "app/window/frame_bench.h"
#include "app/window/window_game.h"
#include "platform/files/files.h"
#include "platform/prefs/prefs_json.h"

namespace app {

namespace {

constexpr const char* kHelp =
    "Tarvonix — a slingshot target game.\n"
    "\n"
    "usage:\n"
    "  tarvonix [options]                 play in a window (its options: tarvonix --help-window)\n"
    "  tarvonix profile [options]         print the player profile as the game loads it (JSON)\n"
    "  tarvonix prefs export [options]    print every stored preference as JSON\n"
    "  tarvonix prefs import FILE [opts]  replace the stored preferences with FILE's (a backup of\n"
    "                                     at most 64 MiB); a value the game cannot use is refused\n"
    "  tarvonix save-data decode FILE     print a cloud saved game as JSON\n"
    "  tarvonix save-data encode JSON [-o FILE]\n"
    "                                     write a cloud saved game from such JSON\n"
    "  tarvonix sounds export DIR         write every sound as a WAV file, <list>_<index>.wav\n"
    "  tarvonix sounds measure [NAME]     print each sound's level, loudness, ends, seam, spectrum\n"
    "  tarvonix sounds play NAME...       play sounds (rubber_0, or a whole list: monster)\n"
    "  tarvonix --headless [options]      play with no window (see tarvonix --headless --help)\n"
    "  tarvonix art contact-sheet FILE    every picture on grey with its name (see tarvonix art --help)\n"
    "\n"
    "options of the tools:\n"
    "  --data-dir DIR   the player's data directory (default $XDG_DATA_HOME/tarvonix)\n"
    "  --lang CODE      language for this run instead of the system's (en, de, ru, es, fr, pt,\n"
    "                   sv, da, nl, cs, pl, tr, it)\n"
    "  --help           this text\n"
    "  --version        the version\n";

// What Parse gathered. `positional` holds the words that are neither options nor their values,
// with the tool's name first; a non-empty `error` means parsing stopped early, so the other fields
// cover just the words before it.
struct Args {
    std::vector<std::string> positional;
    AppOptions options;
    bool help = false;
    bool version = false;
    std::string error;
};

Args Parse(int argc, char** argv) {
    Args a;
    const std::vector<std::string> words(argv, argv + argc);
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Takes the next word as it stands, even if it begins with a dash, and moves i onto it so
        // that the loop does not read it again. With no word left it sets the error and leaves
        // `out` alone.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                a.error = std::string(arg) + " needs a value";
                return;
            }
            out = argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "--data-dir") {
            value(a.options.dataDir);
            // An empty name would silently fall back to the real profile.
            if (a.error.empty() && a.options.dataDir.empty()) a.error = "--data-dir needs a folder, not an empty name";
        } else if (arg == "--lang") {
            std::string code;
            value(code);
            a.options.language = code;
        } else if (std::size_t at = static_cast<std::size_t>(i); ParseServiceOption(words, at, a.options.services, a.error)) {
            // The loop's own ++i steps past the word that `at` was left on.
            i = static_cast<int>(at);
        } else if (arg.size() > 1 && arg[0] == '-') {
            a.error = "unknown option " + std::string(arg);
        } else {
            a.positional.emplace_back(arg);
        }
        // Stopping at the first error keeps later words out of `positional`, which RunCommand
        // relies on: an unknown option before "profile" leaves it empty and the window takes over,
        // while one after it is reported as the tool's error.
        if (!a.error.empty()) break;
    }
    return a;
}

// The 2 also tells RunCli that the failure has been reported, so it skips its own check of
// standard output.
int Fail(const std::string& message) {
    std::fprintf(stderr, "tarvonix: %s\n", message.c_str());
    return 2;
}

// Writes all of `text` to stdout and pushes it out, so that a full disk shows here.
bool Print(std::string_view text, std::string* error) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    return true;
}

// Runs profile and prefs; `args` must hold at least one positional word. The form of the command
// is checked before the store is opened.
int RunTool(Args& args) {
    const std::string& command = args.positional[0];
    const bool profile = command == "profile";
    const bool exporting = !profile && args.positional.size() == 2 && args.positional[1] == "export";
    const bool importing = !profile && args.positional.size() == 3 && args.positional[1] == "import";
    if (profile && args.positional.size() != 1) return Fail("profile takes no arguments");
    if (!profile && !exporting && !importing) return Fail("usage: tarvonix prefs export | tarvonix prefs import FILE");

    std::string error;
    std::optional<std::string> text;
    if (importing) {
        // Read before anything is opened: a backup that cannot be read changes nothing.
        text = platform::ReadInputFile(args.positional[2], &error);
        if (!text) return Fail("cannot read " + args.positional[2] + ": " + error + "; the store was not changed");
    }
    args.options.quietInfo = true;
    // Only an import has to write, so printing the profile or an export asks for a read-only
    // store.
    args.options.readOnly = !importing;
    AppPlatform platformServices;
    if (!platformServices.Open(args.options, &error)) return Fail(error);
    platformServices.Install();
    if (profile || exporting) {
        const std::string out = profile ? ProfileJson(platformServices.prefs())
                                        : platform::ExportPrefsJson(platformServices.prefs());
        if (!Print(out, &error))
            return Fail(std::string("cannot write the ") + (profile ? "profile" : "export") +
                        " to the standard output (" + error + ")");
        return 0;
    }
    // Profile and export have returned above, so `text` is set here. The game's own value check is
    // passed in, as the import code belongs to the platform layer.
    if (!platform::ImportPrefsJson(platformServices.prefs(), *text, &error, &game::CheckProfileValue))
        return Fail(args.positional[2] + ": " + error + "; the store was not changed");
    // The import has already changed the open store, so this message, unlike the one above, must
    // not say that it is unchanged.
    if (!platformServices.prefs().Save())
        return Fail("the store took " + args.positional[2] +
                    " but could not write it to disk (see the log); free some space or check the disk, then import "
                    "it again");
    return 0;
}

// words[0] is "sounds" itself, so the counts include it; whatever fits no form ends in the usage
// line.
int RunSounds(const std::vector<std::string>& words) {
    const std::string sub = words.size() > 1 ? words[1] : "";
    if (sub == "export" && words.size() == 3) return ExportSounds(words[2]);
    if (sub == "measure" && words.size() <= 3) return MeasureSounds(words.size() == 3 ? words[2] : "");
    if (sub == "play" && words.size() > 2) return PlaySounds({words.begin() + 2, words.end()});
    return Fail("usage: tarvonix sounds export DIR | tarvonix sounds measure [NAME] | tarvonix sounds play NAME...");
}

int RunCommand(int argc, char** argv) {
    // The art tool gets the arguments shifted by one, so that "art" stands where the program's
    // name would.
    if (argc >= 2 && std::string_view(argv[1]) == "art") return RunArtTool(argc - 1, argv + 1);
    // These modes are looked for in every position, and the first from the left wins: "--bench
    // --headless" runs the bench.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--headless") return RunHeadless(argc, argv);
        if (std::string_view(argv[i]) == "--bench") return window::RunBench(argc, argv);
        if (std::string_view(argv[i]) == "--help-window") {
            std::fputs(window::kWindowHelp, stdout);
            std::fputs("\nThe online services:\n", stdout);
            std::fputs(kServiceOptionsHelp, stdout);
            return 0;
        }
    }
    // Its own arguments ("-o FILE") are not the game's options.
    if (argc >= 2 && std::string_view(argv[1]) == "save-data")
        return RunSaveDataTool(std::vector<std::string>(argv + 2, argv + argc));
    Args args = Parse(argc, argv);
    // Anything but a tool is the game itself, whose options are the window's.
    // A tool is named by its word; its option errors are its own.
    const bool tool = !args.positional.empty() || (args.error.empty() && (args.help || args.version));
    // An error from Parse is dropped here, because an option it does not know may be one of the
    // window's; the window gets the raw arguments.
    if (!tool) return window::RunWindow(argc, argv);
    if (!args.error.empty()) return Fail(args.error + " (see tarvonix --help)");
    // Help comes before any tool runs, so "profile --help" prints this text and opens no profile.
    if (args.help) {
        std::fputs(kHelp, stdout);
        std::fputs("\noptions of the game's online services (also with --headless):\n", stdout);
        std::fputs(kServiceOptionsHelp, stdout);
        return 0;
    }
    if (args.version) {
        std::printf("tarvonix %s\n", TARVONIX_VERSION);
        return 0;
    }
    if (!args.positional.empty()) {
        const std::string& command = args.positional[0];
        if (command == "profile" || command == "prefs") return RunTool(args);
        if (command == "sounds") return RunSounds(args.positional);
        return Fail("unknown command " + command + " (see tarvonix --help)");
    }
    return Fail("unknown command (see tarvonix --help)");
}

}  // namespace

int RunCli(int argc, char** argv) {
    const int code = RunCommand(argc, argv);
    // Whatever was printed must have reached its file: "> backup.json" on a full disk is a failure.
    errno = 0;
    // Code 2 was already reported. ferror catches a write that failed earlier even when this last
    // flush succeeds; errno may then still be 0, and the message falls back to "a write failed".
    if (code != 2 && (std::fflush(stdout) != 0 || std::ferror(stdout))) {
        const int err = errno;
        std::fprintf(stderr, "tarvonix: cannot write the standard output (%s)\n",
                     err ? std::strerror(err) : "a write failed");
        return 2;
    }
    return code;
}

}  // namespace app
