// Fuzzes the reader of headless scripts and records with arbitrary bytes: it must refuse or read,
// never misbehave, and what it reads must be what the run can use.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/headless/script.h"

namespace {

using app::headless::ScriptInput;

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace app::headless;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ScriptParseResult parsed = ParseScript(text, "fuzz.txt");
    if (!parsed.script) {
        // One sentence naming the file and line, whole when printed.
        Require(parsed.error.rfind("fuzz.txt:", 0) == 0);
        Require(parsed.error.find('\0') == std::string::npos);
        return 0;
    }
    const ScriptHeader& h = parsed.script->header;
    if (h.dt) Require(*h.dt >= 0.001f && *h.dt <= 0.25f);
    if (h.size) Require(h.size->x >= 1 && h.size->y >= 1 && h.size->x <= kMaxScreenSide && h.size->y <= kMaxScreenSide);
    double previous = 0.0;
    for (const ScriptInput& in : parsed.script->inputs) {
        Require(std::isfinite(in.time) && in.time >= 0.0 && in.time <= kMaxRunSeconds && in.time >= previous);
        previous = in.time;
        for (double dt : {0.001, 1.0 / 60.0, 0.25}) (void)FrameOfTime(in.time, dt);
        if (in.kind == ScriptInput::Kind::Pull) Require(in.seconds >= 0.0f && in.seconds <= kMaxPullSeconds);
        // What --record would write for it reads back as the same input.
        const std::string line = FormatScriptInput(in);
        const ScriptParseResult back = ParseScript(line, "line");
        Require(back.script && back.script->inputs.size() == 1);
        const ScriptInput& again = back.script->inputs[0];
        Require(again.kind == in.kind && again.name == in.name);
        Require(again.position == in.position || (std::isnan(in.position.x) || std::isnan(in.position.y)));
        if (in.kind == ScriptInput::Kind::Pull) Require(again.seconds == in.seconds);
    }
    return 0;
}
