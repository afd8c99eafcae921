// Headless input scripts: timed player inputs, one per line, read whole before a run starts;
// and the same lines as --record writes them, so that a record is a script --replay can play.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::headless {

struct ScriptInput {
    enum class Kind { Press, Move, Release, Pull, Click, Key, Quit };
    Kind kind = Kind::Press;
    double time = 0.0;         // seconds since launch, counted as frames × dt
    glm::vec2 position{0.0f};  // press, move: screen pixels from the bottom-left; pull: the drag DX, DY
    float seconds = 0.2f;      // pull: how long the drag takes
    std::string name;          // click: the button's object name; key: "back"
    int line = 0;              // where it was read, for messages
};

// What a record says about the run it came from, in its leading comment lines.
struct ScriptHeader {
    std::optional<std::uint32_t> seed;  // "# seed N"
    std::optional<float> dt;            // "# dt SECONDS"
    std::optional<glm::ivec2> size;     // "# size WxH"
    std::optional<std::string> lang;    // "# lang CODE"
};

struct Script {
    std::vector<ScriptInput> inputs;  // in file order; times never go back
    ScriptHeader header;
};

// The longest a run may last, in seconds of its own time (a year): a script time, --seconds.
constexpr double kMaxRunSeconds = 365.0 * 24.0 * 3600.0;
// The longest a scripted pull may take, in seconds.
constexpr double kMaxPullSeconds = 3600.0;
// The largest screen side, in pixels.
constexpr int kMaxScreenSide = 16384;

// The checks that the command line and a record's header share. Each reads one value and returns
// empty, or the problem as the end of a sentence that names the option ("takes ..., not X").
std::string ReadSeed(std::string_view text, std::uint32_t& out);
std::string ReadScreenSize(std::string_view text, glm::ivec2& out);
std::string ReadFrameTime(std::string_view text, float& out);
std::string ReadRunSeconds(std::string_view text, double& out);

struct ScriptParseResult {
    std::optional<Script> script;
    std::string error;  // "FILE:LINE: what is wrong" when script is empty
};

// Reads a whole script from memory; the first malformed line (a header line of a known name
// whose value the options would refuse included) stops it with its file, line and problem.
ScriptParseResult ParseScript(std::string_view text, std::string_view fileName);

// One script line for an input, as --record writes it (the time with six decimals, positions
// in the shortest form that reads back as the same float), without the line break.
std::string FormatScriptInput(const ScriptInput& input);

// The frame an input at `time` is fed before: the first frame whose time, frame × dt, reaches
// it. A time less than a thousandth of a frame past a frame's time counts as that frame's, so
// that a time written with a few decimals still names the frame it was taken from. Times beyond
// any frame count give the largest frame.
std::uint64_t FrameOfTime(double time, double dt);

// The shortest decimal text that reads back as the same float.
std::string ShortestFloat(float value);

}  // namespace app::headless
