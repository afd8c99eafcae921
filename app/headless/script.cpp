#include "app/headless/script.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace app::headless {

namespace {

std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

bool ParseDouble(std::string_view token, double& out) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return ec == std::errc() && ptr == end && std::isfinite(out);
}

bool ParseFloat(std::string_view token, float& out) {
    double d = 0.0;
    if (!ParseDouble(token, d) || std::fabs(d) > 3.0e38) return false;
    out = static_cast<float>(d);
    return true;
}

template <class T>
bool ParseUnsigned(std::string_view token, T& out) {
    const char* end = token.data() + token.size();
    auto [ptr, ec] = std::from_chars(token.data(), end, out);
    return ec == std::errc() && ptr == end;
}

void ReadHeader(const std::vector<std::string_view>& t, ScriptHeader& header) {
    // "#" "seed" "N": only the exact forms count; any other comment is just a comment.
    if (t.size() != 3 || t[0] != "#") return;
    if (t[1] == "seed") {
        std::uint32_t seed = 0;
        if (ParseUnsigned(t[2], seed)) header.seed = seed;
    } else if (t[1] == "dt") {
        float dt = 0.0f;
        if (ParseFloat(t[2], dt) && dt > 0.0f) header.dt = dt;
    } else if (t[1] == "size") {
        const std::size_t x = t[2].find('x');
        int w = 0, h = 0;
        if (x != std::string_view::npos && ParseUnsigned(t[2].substr(0, x), w) &&
            ParseUnsigned(t[2].substr(x + 1), h) && w > 0 && h > 0)
            header.size = glm::ivec2(w, h);
    } else if (t[1] == "lang") {
        header.lang = std::string(t[2]);
    }
}

std::string Quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '\'';
    out.append(s);
    out += '\'';
    return out;
}

// The problem with one input line (already without its comment), or empty when it reads.
std::string ParseInput(const std::vector<std::string_view>& t, ScriptInput& in) {
    if (!ParseDouble(t[0], in.time)) return Quoted(t[0]) + " is not a time in seconds";
    if (in.time < 0.0) return "a time cannot be negative (" + std::string(t[0]) + ")";
    if (t.size() < 2) return "a time needs an input after it (press, move, release, pull, click, key or quit)";
    const std::string_view command = t[1];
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
        in.seconds = 0.2f;
        if (args == 3) {
            if (!ParseFloat(t[4], in.seconds)) return Quoted(t[4]) + " is not a duration in seconds";
            if (in.seconds < 0.0f) return "a pull cannot take a negative time (" + std::string(t[4]) + ")";
        }
        return {};
    }
    if (command == "click") {
        in.kind = ScriptInput::Kind::Click;
        if (args != 1) return "'click' takes one button name, got " + std::to_string(args) + " words";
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
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos) {
            std::vector<std::string_view> comment = Tokens(line.substr(hash));
            if (!comment.empty() && comment[0].size() > 1) {
                // "#seed 5" reads as "#" "seed" "5" too.
                comment[0].remove_prefix(1);
                comment.insert(comment.begin(), std::string_view("#"));
            }
            if (Tokens(line.substr(0, hash)).empty()) ReadHeader(comment, script.header);
            line = line.substr(0, hash);
        }
        const std::vector<std::string_view> tokens = Tokens(line);
        if (tokens.empty()) continue;

        ScriptInput input;
        input.line = lineNumber;
        std::string problem = ParseInput(tokens, input);
        if (problem.empty() && !script.inputs.empty() && input.time < previousTime) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "time %s comes before the previous input's %g; times must not go back",
                          std::string(tokens[0]).c_str(), previousTime);
            problem = buf;
        }
        if (!problem.empty()) {
            ScriptParseResult failed;
            failed.error = std::string(fileName) + ":" + std::to_string(lineNumber) + ": " + problem;
            return failed;
        }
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
    auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, ptr);
}

std::string FormatScriptInput(const ScriptInput& input) {
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", input.time);
    std::string line = time;
    switch (input.kind) {
        case ScriptInput::Kind::Press:
        case ScriptInput::Kind::Move:
            line += input.kind == ScriptInput::Kind::Press ? " press " : " move ";
            line += ShortestFloat(input.position.x) + " " + ShortestFloat(input.position.y);
            break;
        case ScriptInput::Kind::Release: line += " release"; break;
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
    const double frames = std::ceil(time / dt - 1e-3);
    return frames <= 0.0 ? 0 : static_cast<std::uint64_t>(frames);
}

}  // namespace app::headless
