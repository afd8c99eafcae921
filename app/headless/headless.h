// `tarvonix --headless`: the game scene with null render and audio backends, run at a fixed frame
// time with no window, fed by a script, a replay or the autoplay, writing a trace, a record and
// a summary line. Runs repeat byte for byte: the clocks follow the frame count and the seed is set.
#pragma once

#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/service_options.h"

namespace app::headless {

struct HeadlessOptions {
    std::string dataDir;
    std::optional<std::string> language;
    std::optional<std::uint32_t> seed;  // when not given: the one the game's clock would give
    glm::ivec2 size{1080, 1920};
    float dt = 1.0f / 60.0f;
    std::string scriptPath;
    std::string replayPath;
    std::string tracePath;
    std::string recordPath;
    bool autoplay = false;
    float skill = 0.8f;
    ServiceOptions services;
    std::optional<int> rounds;
    std::optional<double> seconds;
    // A run that --rounds alone ends stops here at the latest, in case the rounds never end.
    double secondsLimit = 3600.0;
    // A PNG of the screen, drawn by the GL device offscreen, after the first frame whose time
    // reaches screenshotAt (none: the run's last frame).
    std::string screenshotPath;
    std::optional<double> screenshotAt;
    // Called after every frame with the frame count and game seconds since launch (benchmarks).
    std::function<void(std::uint64_t frame, double seconds)> afterFrame;
};

struct OptionsResult {
    std::optional<HeadlessOptions> options;
    std::string error;  // one sentence, when options is empty and help is false
    bool help = false;
};

// Reads the command line (argv[0] is the program; "--headless" itself is skipped).
OptionsResult ParseHeadlessOptions(const std::vector<std::string>& args);

extern const char* const kHeadlessHelp;

struct RunResult {
    int exitCode = 0;     // 0 normal end, 1 the game logged an error line, 2 could not start
    std::string summary;  // the JSON summary line, without its line break; empty when it did not start
    std::string error;    // why it could not start
};

// One whole run. Installs the platform, the scene and the observers for its duration.
RunResult Run(const HeadlessOptions& options);

}  // namespace app::headless

namespace app {

// The command line entry: parses, runs, prints the summary to stdout; returns the exit code.
int RunHeadless(int argc, char** argv);

}  // namespace app
