/*
 * Reads a script's text into header settings and a list of inputs in time order, and formats
 * inputs as lines that can be read back. ParseScript splits the text and removes comments, then
 * gives header comments to ReadHeader and the remaining words to ParseInput. Problems travel up as
 * strings, where an empty one means success; ParseScript adds the file name and line number and
 * stops at the first. FrameOfTime links the times to frames, and the readers of single settings
 * also serve the header.
 */
#include "app/headless/script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace app::headless {

namespace {

// The tokens are views into `text` and are valid only as long as it is. Runs of spaces and tabs
// count as one separator, so no token is empty.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // Trailing blanks leave i at start, and then there is nothing to add.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool ParseDouble(std::string_view token, double& out) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, out);
    // The whole token must be used up, so "1.5s" is refused. from_chars also reads "inf" and
    // "nan", which isfinite turns away.
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseFloat(std::string_view token, float& out) {
    double d = 0.0;
    // The limit lies just below the largest float, about 3.4e38, because casting a double beyond
    // the float range is undefined.
    if (!ParseDouble(token, d) || std::fabs(d) > 3.0e38) return false;
    out = static_cast<float>(d);
    return true;
}

// The sign depends on T: an unsigned type refuses "-5", while int accepts it, so users of
// ParseWhole must check the range themselves. A value too large for T is refused, not wrapped.
template <class T>
bool ParseUnsigned(std::string_view token, T& out) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return ec == std::errc() && ptr == end;
}

bool ParseWhole(std::string_view token, int& out) { return ParseUnsigned(token, out); }

// The problem with a header line of a known name, or empty; any other comment is just a comment.
std::string ReadHeader(const std::vector<std::string_view>& t, ScriptHeader& header) {
    // "#" "seed" "N": only the exact forms count.
    if (t.size() != 3 || t[0] != "#") return {};
    std::string problem;
    if (t[1] == "seed") {
        // Read into a local first: for "5x" from_chars stores 5 before the leftover x is noticed,
        // and the header must not keep that.
        std::uint32_t seed = 0;
        problem = ReadSeed(t[2], seed);
        if (problem.empty()) header.seed = seed;
    } else if (t[1] == "dt") {
        float dt = 0.0f;
        problem = ReadFrameTime(t[2], dt);
        if (problem.empty()) header.dt = dt;
    } else if (t[1] == "size") {
        glm::ivec2 size{0};
        problem = ReadScreenSize(t[2], size);
        if (problem.empty()) header.size = size;
    } else if (t[1] == "lang") {
        // Any single word is taken; nothing here checks that the language exists.
        header.lang = std::string(t[2]);
    }
    if (problem.empty()) return {};
    return "'# " + std::string(t[1]) + "' " + problem;
}

// Quoted for a message: bytes a terminal would hide or cut at (a NUL) are shown as escapes, and
// a very long text is shortened.
std::string Quoted(std::string_view s) {
    // Counts the bytes read, not written: an escape such as \x1b turns one byte into four.
    constexpr std::size_t kLongest = 200;
    std::string out;
    out.reserve(std::min(s.size(), kLongest) + 8);
    out += '\'';
    for (std::size_t i = 0; i < s.size() && i < kLongest; ++i) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would pass for control
        // bytes without this cast.
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0) {
            out += "\\0";
        } else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (s.size() > kLongest) out += "...";
    out += '\'';
    return out;
}

// The problem with one input line (already without its comment), or empty when it reads.
std::string ParseInput(const std::vector<std::string_view>& t, ScriptInput& in) {
    // Needs at least one token; ParseScript skips lines that have none.
    if (!ParseDouble(t[0], in.time)) return Quoted(t[0]) + " is not a time in seconds";
    if (in.time < 0.0) return "a time cannot be negative (" + std::string(t[0]) + ")";
    if (in.time > kMaxRunSeconds)
        return "a time cannot be beyond " + ShortestFloat(static_cast<float>(kMaxRunSeconds)) +
               " seconds, a year of game time (" + std::string(t[0]) + ")";
    if (t.size() < 2) return "a time needs an input after it (press, move, release, pull, click, key or quit)";
    const std::string_view command = t[1];
    // Cannot wrap, as shorter lines have returned above. "3.5 press 100 200" has 4 tokens and so 2
    // arguments, at t[2] and t[3].
    const std::size_t args = t.size() - 2;
    auto point = [&](glm::vec2& out) -> std::string {
        if (args != 2) return Quoted(command) + " takes X Y in pixels, got " + std::to_string(args) + " values";
        if (!ParseFloat(t[2], out.x)) return Quoted(t[2]) + " is not a number of pixels";
        if (!ParseFloat(t[3], out.y)) return Quoted(t[3]) + " is not a number of pixels";
        return {};
    };
    if (command == "press" || command == "move") {
        in.kind = command == "press" ? ScriptInput::Kind::Press : ScriptInput::Kind::Move;
        return point(in.position);
    }
    if (command == "release" || command == "quit") {
        in.kind = command == "release" ? ScriptInput::Kind::Release : ScriptInput::Kind::Quit;
        if (args != 0) return Quoted(command) + " takes nothing after it";
        return {};
    }
    if (command == "pull") {
        in.kind = ScriptInput::Kind::Pull;
        if (args != 2 && args != 3)
            return "'pull' takes DX DY in pixels and an optional duration in seconds, got " + std::to_string(args) +
                   " values";
        if (!ParseFloat(t[2], in.position.x)) return Quoted(t[2]) + " is not a number of pixels";
        if (!ParseFloat(t[3], in.position.y)) return Quoted(t[3]) + " is not a number of pixels";
        // Used when the duration is left out: "1 pull 0 -300" drags for 0.2 seconds. An explicit 0
        // is allowed and makes the feed let go at once.
        in.seconds = 0.2f;
        if (args == 3) {
            if (!ParseFloat(t[4], in.seconds)) return Quoted(t[4]) + " is not a duration in seconds";
            if (in.seconds < 0.0f) return "a pull cannot take a negative time (" + std::string(t[4]) + ")";
            if (in.seconds > kMaxPullSeconds)
                return "a pull cannot take more than " + ShortestFloat(static_cast<float>(kMaxPullSeconds)) +
                       " seconds (" + std::string(t[4]) + ")";
        }
        return {};
    }
    if (command == "click") {
        in.kind = ScriptInput::Kind::Click;
        if (args != 1) return "'click' takes one button name, got " + std::to_string(args) + " words";
        // Spaces separate tokens and '#' starts a comment, so a name in a script can hold neither.
        in.name = std::string(t[2]);
        return {};
    }
    if (command == "key") {
        in.kind = ScriptInput::Kind::Key;
        if (args != 1) return "'key' takes one key name (back)";
        if (t[2] != "back") return "unknown key " + Quoted(t[2]) + " (the only key is back)";
        in.name = "back";
        return {};
    }
    return "unknown input " + Quoted(command) + " (press, move, release, pull, click, key or quit)";
}

}  // namespace

ScriptParseResult ParseScript(std::string_view text, std::string_view fileName) {
    Script script;
    int lineNumber = 0;
    std::size_t pos = 0;
    double previousTime = 0.0;
    // At pos equal to the size there is one more, empty line: the one after a final newline, or
    // the only one of an empty text. It is skipped, so an empty text gives an empty script and no
    // error. The last line sets pos past the size, which ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        // Lines of a file with CRLF endings keep their carriage return after the split, and the
        // control byte check below would refuse them.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto failed = [&](const std::string& problem) {
            ScriptParseResult result;
            result.error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + problem;
            return result;
        };
        // A NUL would cut the line short wherever it is shown, and other control bytes (a carriage
        // return inside a name) would not read back from a record the same; no script has them.
        for (const char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == 0) return failed("the line holds a NUL byte, which no script has: " + Quoted(line));
            if ((c < 0x20 && c != '\t') || c == 0x7f) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02x", c);
                return failed(std::string("the line holds the control byte ") + code + ", which no script has: " +
                              Quoted(line));
            }
        }

        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            std::vector<std::string_view> comment = Tokens(line.substr(hash));
            if (!comment.empty() && comment[0].size() > 1) {
                // "#seed 5" reads as "#" "seed" "5" too.
                comment[0].remove_prefix(1);
                comment.insert(comment.begin(), std::string_view("#"));
            }
            // A header counts only on a line without an input: in "1 quit # seed 5" the rest is a
            // plain comment. Headers may stand anywhere in the file, and a later one replaces an
            // earlier one of the same name.
            if (Tokens(line.substr(0, hash)).empty()) {
                const std::string problem = ReadHeader(comment, script.header);
                if (!problem.empty()) return failed(problem);
            }
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> tokens = Tokens(line);
        if (tokens.empty()) continue;

        ScriptInput input;
        input.line = lineNumber;
        std::string problem = ParseInput(tokens, input);
        // Equal times are allowed and keep their order in the file. FeedScript relies on the
        // order, since it stops at the first input that is not due yet.
        if (problem.empty() && !script.inputs.empty() && input.time < previousTime) {
            char buf[96];
            // snprintf cuts the message to the buffer if the token is very long.
            std::snprintf(buf, sizeof buf, "time %s comes before the previous input's %g; times must not go back",
                          std::string(tokens[0]).c_str(), previousTime);
            problem = buf;
        }
        if (!problem.empty()) return failed(problem);
        previousTime = input.time;
        script.inputs.push_back(std::move(input));
    }
    ScriptParseResult ok;
    ok.script = std::move(script);
    return ok;
}

std::string ShortestFloat(float value) {
    if (value == 0.0f) value = 0.0f;  // no "-0"
    char buf[32];
    // Without a precision, to_chars writes the fewest digits that read back as the same float, so
    // positions survive a record and its replay exactly. 32 bytes are enough for any float, so the
    // error code can be ignored.
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

std::string FormatScriptInput(const ScriptInput& input) {
    char time[32];
    // Rounding to microseconds moves a time by at most half of one. Even at the shortest frame
    // time, 0.001 s, that is 0.0005 of a frame, within the slack of FrameOfTime.
    std::snprintf(time, sizeof time, "%.6f", input.time);
    std::string line = time;
    switch (input.kind) {
        case ScriptInput::Kind::Press:
        case ScriptInput::Kind::Move:
            line += input.kind == ScriptInput::Kind::Press ? " press " : " move ";
            line += ShortestFloat(input.position.x) + " " + ShortestFloat(input.position.y);
            break;
        case ScriptInput::Kind::Release: line += " release"; break;
        // The duration is always written, even where the script had left it out.
        case ScriptInput::Kind::Pull:
            line += " pull " + ShortestFloat(input.position.x) + " " + ShortestFloat(input.position.y) + " " +
                    ShortestFloat(input.seconds);
            break;
        case ScriptInput::Kind::Click: line += " click " + input.name; break;
        case ScriptInput::Kind::Key: line += " key " + input.name; break;
        case ScriptInput::Kind::Quit: line += " quit"; break;
    }
    return line;
}

std::uint64_t FrameOfTime(double time, double dt) {
    // The first frame that starts at or after the time, with a thousandth of a frame of slack. At
    // dt 0.1, 0.25 s gives ceil(2.499) = 3, and 0.200001 s still gives 2, where a bare ceil would
    // give 3.
    const double frames = std::ceil(time / dt - 1e-3);
    // Written as a negation so that NaN ends here too, along with time 0 and negative times.
    if (!(frames > 0.0)) return 0;
    // 2^64: the first double no frame count can hold; a cast from there on is undefined.
    if (frames >= 18446744073709551616.0) return ~std::uint64_t{0};
    return static_cast<std::uint64_t>(frames);
}

std::string ReadSeed(std::string_view text, std::uint32_t& out) {
    if (ParseUnsigned(text, out)) return {};
    return "takes a whole number from 0 to 4294967295, not " + std::string(text);
}

std::string ReadScreenSize(std::string_view text, glm::ivec2& out) {
    // Only the first x splits: "1080x1920x3" leaves "1920x3" for the height, which is refused. The
    // missing x is tested first, because npos + 1 would wrap to 0.
    const std::size_t x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string_view::npos || !ParseWhole(text.substr(0, x), w) || !ParseWhole(text.substr(x + 1), h) ||
        w <= 0 || h <= 0 || w > kMaxScreenSide || h > kMaxScreenSide)
        return "takes WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxScreenSide) +
               ", such as 1080x1920, not " + std::string(text);
    out = glm::ivec2(w, h);
    return {};
}

std::string ReadFrameTime(std::string_view text, float& out) {
    double dt = 0.0;
    // NaN has already failed in ParseDouble, so the two comparisons cover the whole range; both
    // limits are themselves allowed.
    if (!ParseDouble(text, dt) || dt < 0.001 || dt > 0.25)
        return "takes a frame time from 0.001 to 0.25 seconds, not " + std::string(text);
    out = static_cast<float>(dt);
    return {};
}

std::string ReadRunSeconds(std::string_view text, double& out) {
    double seconds = 0.0;
    // Zero is refused here, unlike the time of an input, which may be 0. On failure `out` keeps
    // its old value.
    if (!ParseDouble(text, seconds) || seconds <= 0.0 || seconds > kMaxRunSeconds)
        return "takes a time in seconds above 0 and at most " + ShortestFloat(static_cast<float>(kMaxRunSeconds)) +
               " (a year), not " + std::string(text);
    out = seconds;
    return {};
}

}  // namespace app::headless
