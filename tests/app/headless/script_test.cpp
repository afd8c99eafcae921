// Headless scripts: what each line form reads as, the exact message for each kind of malformed
// line, the record header, and that a record line reads back as the very input it was made from.
#include "app/headless/script.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace app::headless {
namespace {

using Kind = ScriptInput::Kind;

ScriptInput ParseOne(const std::string& line) {
    ScriptParseResult r = ParseScript(line, "one.txt");
    EXPECT_TRUE(r.script.has_value()) << line << ": " << r.error;
    if (!r.script || r.script->inputs.size() != 1) {
        ADD_FAILURE() << "expected one input from: " << line;
        return {};
    }
    return r.script->inputs[0];
}

TEST(HeadlessScript, EachFormReadsAsItsInput) {
    struct Case {
        std::string line;
        Kind kind;
        double time;
        glm::vec2 position;
        float seconds;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"0 press 540 300", Kind::Press, 0.0, {540, 300}, 0.2f, ""},
        {"1.5 move -20.25 1919.5", Kind::Move, 1.5, {-20.25f, 1919.5f}, 0.2f, ""},
        {"2 release", Kind::Release, 2.0, {0, 0}, 0.2f, ""},
        {"3 pull 10 -250", Kind::Pull, 3.0, {10, -250}, 0.2f, ""},
        {"3 pull 10 -250 0.5", Kind::Pull, 3.0, {10, -250}, 0.5f, ""},
        {"3 pull 0 -100 0", Kind::Pull, 3.0, {0, -100}, 0.0f, ""},
        {"4 click PlayButton", Kind::Click, 4.0, {0, 0}, 0.2f, "PlayButton"},
        {"5 key back", Kind::Key, 5.0, {0, 0}, 0.2f, "back"},
        {"6 quit", Kind::Quit, 6.0, {0, 0}, 0.2f, ""},
        {"  7\tpress   1e2  2E1   # spaces, tabs and a comment", Kind::Press, 7.0, {100, 20}, 0.2f, ""},
        {"8 quit\r", Kind::Quit, 8.0, {0, 0}, 0.2f, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptInput in = ParseOne(c.line);
        EXPECT_EQ(in.kind, c.kind);
        EXPECT_DOUBLE_EQ(in.time, c.time);
        EXPECT_EQ(in.line, 1);
        if (c.kind == Kind::Press || c.kind == Kind::Move || c.kind == Kind::Pull) {
            EXPECT_EQ(in.position, c.position);
        }
        if (c.kind == Kind::Pull) {
            EXPECT_EQ(in.seconds, c.seconds);
        }
        EXPECT_EQ(in.name, c.name);
    }
}

TEST(HeadlessScript, CommentsAndBlankLinesAreSkippedAndLinesCounted) {
    const std::string text =
        "# a script\n"
        "\n"
        "   \n"
        "0.5 click PlayButton\n"
        "# 9 press 1 1  (commented out)\n"
        "1 pull 0 -200  # shoot\n";
    ScriptParseResult r = ParseScript(text, "s.txt");
    ASSERT_TRUE(r.script) << r.error;
    ASSERT_EQ(r.script->inputs.size(), 2u);
    EXPECT_EQ(r.script->inputs[0].line, 4);
    EXPECT_EQ(r.script->inputs[0].kind, Kind::Click);
    EXPECT_EQ(r.script->inputs[1].line, 6);
    EXPECT_EQ(r.script->inputs[1].kind, Kind::Pull);
    EXPECT_FALSE(r.script->header.seed);
}

TEST(HeadlessScript, EqualTimesKeepFileOrder) {
    ScriptParseResult r = ParseScript("1 press 5 5\n1 move 6 6\n1 release\n", "s.txt");
    ASSERT_TRUE(r.script) << r.error;
    ASSERT_EQ(r.script->inputs.size(), 3u);
    EXPECT_EQ(r.script->inputs[0].kind, Kind::Press);
    EXPECT_EQ(r.script->inputs[1].kind, Kind::Move);
    EXPECT_EQ(r.script->inputs[2].kind, Kind::Release);
}

TEST(HeadlessScript, MalformedLinesNameFileLineAndProblem) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"soon press 1 2", "bad.txt:1: 'soon' is not a time in seconds"},
        {"# ok\n-1 press 1 2", "bad.txt:2: a time cannot be negative (-1)"},
        {"nan quit", "bad.txt:1: 'nan' is not a time in seconds"},
        {"inf quit", "bad.txt:1: 'inf' is not a time in seconds"},
        {"3", "bad.txt:1: a time needs an input after it (press, move, release, pull, click, key or quit)"},
        {"1 jump", "bad.txt:1: unknown input 'jump' (press, move, release, pull, click, key or quit)"},
        {"1 Press 1 2", "bad.txt:1: unknown input 'Press' (press, move, release, pull, click, key or quit)"},
        {"1 press 1", "bad.txt:1: 'press' takes X Y in pixels, got 1 values"},
        {"1 move 1 2 3", "bad.txt:1: 'move' takes X Y in pixels, got 3 values"},
        {"1 press x 2", "bad.txt:1: 'x' is not a number of pixels"},
        {"1 press 1 2px", "bad.txt:1: '2px' is not a number of pixels"},
        {"1 release 5 5", "bad.txt:1: 'release' takes nothing after it"},
        {"1 quit now", "bad.txt:1: 'quit' takes nothing after it"},
        {"1 pull 5", "bad.txt:1: 'pull' takes DX DY in pixels and an optional duration in seconds, got 1 values"},
        {"1 pull 5 6 7 8", "bad.txt:1: 'pull' takes DX DY in pixels and an optional duration in seconds, got 4 values"},
        {"1 pull 5 six", "bad.txt:1: 'six' is not a number of pixels"},
        {"1 pull 5 6 long", "bad.txt:1: 'long' is not a duration in seconds"},
        {"1 pull 5 6 -0.1", "bad.txt:1: a pull cannot take a negative time (-0.1)"},
        {"1 click", "bad.txt:1: 'click' takes one button name, got 0 words"},
        {"1 click Play Button", "bad.txt:1: 'click' takes one button name, got 2 words"},
        {"1 key", "bad.txt:1: 'key' takes one key name (back)"},
        {"1 key escape", "bad.txt:1: unknown key 'escape' (the only key is back)"},
        {"2 press 1 1\n1 release", "bad.txt:2: time 1 comes before the previous input's 2; times must not go back"},
        {"1 press 1e40 1", "bad.txt:1: '1e40' is not a number of pixels"},
        // Times a run can reach: a cast of 1e300 to a frame number would be undefined.
        {"1e300 quit", "bad.txt:1: a time cannot be beyond 31536000 seconds, a year of game time (1e300)"},
        {"31536000.5 quit", "bad.txt:1: a time cannot be beyond 31536000 seconds, a year of game time (31536000.5)"},
        {"1 pull 5 6 3601", "bad.txt:1: a pull cannot take more than 3600 seconds (3601)"},
        {"1 pull 5 6 1e30", "bad.txt:1: a pull cannot take more than 3600 seconds (1e30)"},
        // A NUL is shown, not cut at; so are other control bytes in a quoted word.
        {std::string("0 quit\n1 click Play\0Button # x", 30),
         "bad.txt:2: the line holds a NUL byte, which no script has: '1 click Play\\0Button # x'"},
        {std::string("\0", 1), "bad.txt:1: the line holds a NUL byte, which no script has: '\\0'"},
        {"1 jump\x1b[2J", "bad.txt:1: the line holds the control byte \\x1b, which no script has: '1 jump\\x1b[2J'"},
        // Found by fuzzing: a carriage return inside a name did not read back from a record.
        {"0.04 click \xe7\r ", "bad.txt:1: the line holds the control byte \\x0d, which no script has: '0.04 click "
                               "\xe7\\x0d '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptParseResult r = ParseScript(c.text, "bad.txt");
        EXPECT_FALSE(r.script.has_value());
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(HeadlessScript, TheFirstBadLineStopsTheRead) {
    ScriptParseResult r = ParseScript("0 press 1 1\n1 nope\n2 alsobad\n", "x.txt");
    EXPECT_FALSE(r.script);
    EXPECT_EQ(r.error.rfind("x.txt:2: ", 0), 0u) << r.error;
}

TEST(HeadlessScript, RecordHeaderIsRead) {
    ScriptParseResult r = ParseScript(
        "# seed 4294967295\n# dt 0.016666668\n# size 720x1280\n# lang de\n# seed the game (not a header)\n0 quit\n",
        "rec.txt");
    ASSERT_TRUE(r.script) << r.error;
    const ScriptHeader& h = r.script->header;
    ASSERT_TRUE(h.seed);
    EXPECT_EQ(*h.seed, 4294967295u);
    ASSERT_TRUE(h.dt);
    EXPECT_EQ(*h.dt, 1.0f / 60.0f);
    ASSERT_TRUE(h.size);
    EXPECT_EQ(*h.size, glm::ivec2(720, 1280));
    ASSERT_TRUE(h.lang);
    EXPECT_EQ(*h.lang, "de");
}

// A header value goes through the same check as its option, and a bad one is refused with its
// line: taken silently, "# size 99999x99999" once reached the screenshot as a 30 GB picture.
TEST(HeadlessScript, HeaderValuesTheOptionsWouldRefuseAreRefusedWithTheirLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"# seed -1\n0 quit\n", "rec.txt:1: '# seed' takes a whole number from 0 to 4294967295, not -1"},
        {"# seed 4294967296\n", "rec.txt:1: '# seed' takes a whole number from 0 to 4294967295, not 4294967296"},
        {"# seed 5\n# dt 0\n", "rec.txt:2: '# dt' takes a frame time from 0.001 to 0.25 seconds, not 0"},
        {"# dt 0.5\n", "rec.txt:1: '# dt' takes a frame time from 0.001 to 0.25 seconds, not 0.5"},
        {"# dt nan\n", "rec.txt:1: '# dt' takes a frame time from 0.001 to 0.25 seconds, not nan"},
        {"\n\n#size 0x0\n",
         "rec.txt:3: '# size' takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not 0x0"},
        {"# size 99999x99999\n",
         "rec.txt:1: '# size' takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not "
         "99999x99999"},
        {"# size 10by20\n",
         "rec.txt:1: '# size' takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not 10by20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptParseResult r = ParseScript(c.text, "rec.txt");
        EXPECT_FALSE(r.script.has_value());
        EXPECT_EQ(r.error, c.error);
    }
    // The limits themselves are taken; a comment that only starts like a header is a comment.
    ScriptParseResult r = ParseScript("# seed 0\n# dt 0.25\n# size 16384x1\n# size of the screen: 1x1\n", "rec.txt");
    ASSERT_TRUE(r.script) << r.error;
    EXPECT_EQ(r.script->header.seed, 0u);
    EXPECT_EQ(r.script->header.dt, 0.25f);
    EXPECT_EQ(r.script->header.size, glm::ivec2(16384, 1));
}

TEST(HeadlessScript, TimesBeyondAnyFrameCountGiveTheLastFrame) {
    EXPECT_EQ(FrameOfTime(kMaxRunSeconds, 0.001), 31536000000u);
    EXPECT_EQ(FrameOfTime(1e300, 0.001), ~std::uint64_t{0});
    EXPECT_EQ(FrameOfTime(-5.0, 0.02), 0u);
    EXPECT_EQ(FrameOfTime(std::nan(""), 0.02), 0u);
}

TEST(HeadlessScript, RecordedLinesReadBackAsTheSameInputs) {
    const float awkward = 540.1234567f;  // needs more than four decimals to come back the same
    std::vector<ScriptInput> inputs = {
        {.kind = Kind::Press, .time = 0.0, .position = {awkward, 1e-7f}},
        {.kind = Kind::Move, .time = 1.0 / 60.0, .position = {-0.0f, 1919.99f}},
        {.kind = Kind::Release, .time = 2.0 / 60.0},
        {.kind = Kind::Pull, .time = 0.5, .position = {3.3f, -250.7f}, .seconds = 0.35f},
        {.kind = Kind::Click, .time = 0.75, .name = "ResumeButton"},
        {.kind = Kind::Key, .time = 1.0, .name = "back"},
        {.kind = Kind::Quit, .time = 12345.6789},
    };
    std::string text;
    for (const ScriptInput& in : inputs) text += FormatScriptInput(in) + "\n";
    ScriptParseResult r = ParseScript(text, "rec.txt");
    ASSERT_TRUE(r.script) << r.error << "\n" << text;
    ASSERT_EQ(r.script->inputs.size(), inputs.size());
    const double dt = 1.0 / 60.0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(FormatScriptInput(inputs[i]));
        const ScriptInput& back = r.script->inputs[i];
        EXPECT_EQ(back.kind, inputs[i].kind);
        EXPECT_EQ(back.position, inputs[i].position);  // bit for bit
        if (back.kind == Kind::Pull) {
            EXPECT_EQ(back.seconds, inputs[i].seconds);
        }
        EXPECT_EQ(back.name, inputs[i].name);
        EXPECT_EQ(FrameOfTime(back.time, dt), FrameOfTime(inputs[i].time, dt));
    }
    EXPECT_EQ(FormatScriptInput(inputs[1]), "0.016667 move 0 1919.99");
}

TEST(HeadlessScript, FrameOfTimeIsTheFirstFrameThatReachesIt) {
    const double dt = 1.0 / 60.0;
    struct Case {
        double time;
        std::uint64_t frame;
    };
    const std::vector<Case> cases = {
        {0.0, 0},    {0.001, 1}, {1.0 / 60.0, 1}, {0.05, 3},   {0.050001, 3},  // 6 decimals of frame 3
        {0.0501, 4}, {1.0, 60},  {1.0001, 61},    {3 * dt, 3}, {60.0, 3600},  {0.016667, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameOfTime(c.time, dt), c.frame) << c.time;
    // Every frame's time written with six decimals names that frame again.
    for (std::uint64_t f = 0; f < 100000; f += 7) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(f) * dt);
        ASSERT_EQ(FrameOfTime(std::stod(buf), dt), f) << buf;
    }
}

}  // namespace
}  // namespace app::headless
