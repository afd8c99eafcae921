// Whole headless runs of the real game scene: a record played back gives the recorded trace byte
// for byte, the same seed and inputs give the same bytes, scripted inputs land on the frames
// their times name, the run ends where its options say, the autoplay plays by its skill, and
// the exit code tells a clean run from one that logged an error or could not start.
#include "app/headless/headless.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/screen.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using nlohmann::json;
using test_support::TempDir;

// A file that cannot be opened gives an empty string and no failure, so two missing traces would
// compare equal. Tests that compare traces therefore also check that the text has content.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each line must be a whole JSON value: json::parse throws on anything else, a blank line
// included, and that fails the test. The newline at the end of the text adds no extra entry.
std::vector<json> Lines(const std::string& text) {
    std::vector<json> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
}

// gtest builds a new fixture for each test, so each has its own temporary folder. Within a test,
// the name given to Options picks the data folder: a new name starts from no saved state, and a
// repeated one continues from what the earlier run stored.
class HeadlessRunTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
    std::string WriteScript(const std::string& name, const std::string& text) const {
        dir.Write(name, text);
        return Path(name);
    }
    // Sets the data folder and nothing else. The caller must still give the run an end (seconds,
    // rounds, a quit line in the script, or a replay), or Run refuses it with exit code 2.
    HeadlessOptions Options(const std::string& dataName) const {
        HeadlessOptions o;
        o.dataDir = Path(dataName);
        return o;
    }
    // A first launch (the tutorial) ended by a quit, and a second in which the player answers the
    // consent question over the main panel, so the next launch on this data opens on the main
    // panel with nothing over it.
    void LaunchOnce(const std::string& dataName) {
        // The ASSERTs here leave this helper, not the test that called it: after a failure the
        // test is marked failed but still goes on to its own run.
        HeadlessOptions o = Options(dataName);
        o.seconds = 0.5;
        ASSERT_EQ(headless::Run(o).exitCode, 0);
        o.scriptPath = WriteScript(dataName + "-consent.txt", "0.5 click AgreeButton\n1.0 quit\n");
        // The second launch reuses the same options, so the 0.5 s limit has to go. Otherwise the
        // run would be over by the time of the click at 0.5, well before the quit at 1.0.
        o.seconds.reset();
        ASSERT_EQ(headless::Run(o).exitCode, 0);
    }

    TempDir dir;

private:
};

TEST_F(HeadlessRunTest, AReplayGivesTheRecordedTraceByteForByte) {
    // The autoplay and a script together: pulls, taps (one refused), the back key, a pause.
    const std::string script = WriteScript("s.txt",
                                           "1.0 pull 0 -300 0.25\n"
                                           "4.0 click ResumeButton   # not up: refused with a warning\n"
                                           "9.0 click PauseButton\n"
                                           "9.5 key back\n"
                                           "10.0 click ResumeButton\n");
    // Seed, length and inputs are all fixed here, and trace and record are written by the same
    // run, so the record describes exactly the trace it is compared with.
    HeadlessOptions recorded = Options("a");
    recorded.scriptPath = script;
    recorded.autoplay = true;
    recorded.seed = 77;
    recorded.seconds = 25.0;
    recorded.tracePath = Path("a.jsonl");
    recorded.recordPath = Path("a.rec");
    const RunResult a = headless::Run(recorded);
    ASSERT_EQ(a.exitCode, 0) << a.error;

    // The replay gets no seed, no autoplay and no time limit. The seed comes from the record's
    // header and the end from its quit line; the autoplay's moves come back as recorded inputs. A
    // fresh data folder keeps the first run's saved state out of it.
    HeadlessOptions replay = Options("b");
    replay.replayPath = Path("a.rec");
    replay.tracePath = Path("b.jsonl");
    const RunResult b = headless::Run(replay);
    ASSERT_EQ(b.exitCode, 0) << b.error;

    const std::string traceA = ReadAll(Path("a.jsonl"));
    const std::string traceB = ReadAll(Path("b.jsonl"));
    EXPECT_EQ(traceA, traceB);
    EXPECT_EQ(a.summary, b.summary);
    // Not an empty run: shots were made and hit, the pause came and went.
    const json summary = json::parse(a.summary);
    // These floors also guard the comparison above: two empty or idle traces would be equal too,
    // but would show no shots and no hits.
    EXPECT_GE(summary["shots"].get<int>(), 5);
    EXPECT_GE(summary["hits"].get<int>(), 3);
    int pauses = 0;
    for (const json& line : Lines(traceA))
        if (line["kind"] == "panel" && line["name"] == "pausedPanel" && line["active"] == true) ++pauses;
    // Only lines that turn the panel on are counted. One means that the pause tap at 9.0 went
    // through and that neither the back key nor the resume taps brought the panel up a second
    // time.
    EXPECT_EQ(pauses, 1);
    // The record starts with its header and ends with the quit of the frame the run ended before.
    const std::string rec = ReadAll(Path("a.rec"));
    // rfind with position 0 matches only at the very start, so this is a prefix test. 0.016666668
    // is 1/60 as a float, slightly above the true value.
    EXPECT_EQ(rec.rfind("# seed 77\n# dt 0.016666668\n# size 1080x1920\n", 0), 0u) << rec.substr(0, 80);
    // The quit time is a frame number times the float frame time: 25 s is 1500 frames, and 1500 ×
    // 0.0166666675 is about 25.0000013, written as 25.000001. A change of the default frame time
    // or of the number format breaks this line.
    EXPECT_NE(rec.find("\n25.000001 quit\n"), std::string::npos);
}

TEST_F(HeadlessRunTest, TheSameSeedAndInputsGiveTheSameBytesAndAnotherSeedDoesNot) {
    // The lambda returns a value, so it has to use EXPECT: gtest's ASSERT macros work only in
    // functions that return void. Each name has its own data folder, so no run sees what another
    // one stored.
    auto run = [&](const std::string& name, std::uint32_t seed) {
        HeadlessOptions o = Options(name);
        o.autoplay = true;
        o.seed = seed;
        o.seconds = 20.0;
        o.tracePath = Path(name + ".jsonl");
        EXPECT_EQ(headless::Run(o).exitCode, 0);
        return ReadAll(o.tracePath);
    };
    const std::string first = run("one", 5);
    const std::string second = run("two", 5);
    const std::string other = run("three", 6);
    // Rules out the case where both traces are missing or nearly empty and the equality below
    // would hold for nothing.
    ASSERT_GT(first.size(), 1000u);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
}

// Separate processes catch what runs inside one process can hide: results that depend on memory
// addresses, on static state left by an earlier run, or on anything else set up once per process.
TEST_F(HeadlessRunTest, TwoProcessesGiveTheSameTrace) {
    auto run = [&](const std::string& name) {
        // The summary goes to stdout and messages to stderr, and each has its own file. That lets
        // the .out file be parsed as one JSON value below, and the .err file explain a failed run.
        const std::string command =
            std::string(TARVONIX_BIN) + " --headless --autoplay --seed 9 --seconds 12 --data-dir " + Path(name) +
            " --trace " + Path(name + ".jsonl") + " > " + Path(name + ".out") + " 2> " + Path(name + ".err");
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadAll(Path(name + ".err"));
        return ReadAll(Path(name + ".jsonl"));
    };
    const std::string first = run("p1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, run("p2"));
    const json summary = json::parse(ReadAll(Path("p1.out")));
    EXPECT_EQ(summary["seed"], 9);
    // 12 s at the default 60 frames a second: 12 × 60 = 720.
    EXPECT_EQ(summary["frames"], 720);
}

TEST_F(HeadlessRunTest, ScriptedInputsLandOnTheFramesTheirTimesName) {
    // The click on Play comes as early as frame 3, so the main panel must be up from the start. On
    // new data the tutorial would open instead.
    LaunchOnce("d");
    HeadlessOptions o = Options("d");
    // A time goes to the first frame at or after it: 1.0001 × 60 = 60.006 gives frame 61, while 3
    // s gives exactly 180. The quit line is the run's only end, as no seconds are set.
    o.scriptPath = WriteScript("s.txt",
                               "0.05 click PlayButton\n"    // 3 × 1/60: frame 3
                               "1.0001 pull 14 -390 0.1\n"  // just past frame 60: frame 61; hits the target
                               "3 pull 0 0 0\n"             // frame 180: press and release at once
                               "3.5 click NoSuchButton\n"
                               "5 quit\n");
    o.tracePath = Path("d.jsonl");
    const RunResult r = headless::Run(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    // The checks below use fixed places in inputs, in trace order: 0 is the Play click, 1 the
    // press, 2 to 7 the moves, 8 the release, 9 and 10 the zero-time pull, 11 the click on the
    // unknown button. A new script line shifts those after it.
    std::vector<json> inputs, shots, warnings;
    int clickFrame = -1, roundStartFrame = -1;
    std::vector<json> lines = Lines(ReadAll(o.tracePath));
    for (const json& l : lines) {
        if (l["kind"] == "input") inputs.push_back(l);
        if (l["kind"] == "shot") shots.push_back(l);
        if (l["kind"] == "log" && l["level"] == "warning") warnings.push_back(l);
        if (l["kind"] == "input" && l["op"] == "click" && l["name"] == "PlayButton") clickFrame = l["f"];
        if (l["kind"] == "round" && l["phase"] == "start") roundStartFrame = l["f"];
    }
    EXPECT_EQ(clickFrame, 3);
    EXPECT_EQ(roundStartFrame, 3);  // the tap acts before the frame it is fed for
    // The 0.1 s pull: press at 61, six drag steps at 62..67 (the last at the full offset), release at 68.
    ASSERT_GE(inputs.size(), 9u);
    EXPECT_EQ(inputs[1]["op"], "press");
    EXPECT_EQ(inputs[1]["f"], 61);
    // 0.1 s at 60 frames a second is six steps, one a frame, starting in the frame after the
    // press. Step k is at inputs[1 + k], so k = 6 is inputs[7], the move compared with the full
    // offset below.
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(inputs[1 + k]["op"], "move");
        EXPECT_EQ(inputs[1 + k]["f"], 61 + k);
    }
    EXPECT_NEAR(inputs[7]["x"].get<double>(), inputs[1]["x"].get<double>() + 14.0, 1e-3);
    EXPECT_NEAR(inputs[7]["y"].get<double>(), inputs[1]["y"].get<double>() - 390.0, 1e-3);
    EXPECT_EQ(inputs[8]["op"], "release");
    EXPECT_EQ(inputs[8]["f"], 68);
    // The release repeats the position of the last move, so letting go adds no pull of its own.
    EXPECT_EQ(inputs[8]["y"], inputs[7]["y"]);
    // The zero-time pull: press and release in frame 180 and a stone that leaves with no pull.
    ASSERT_GE(inputs.size(), 12u);
    // No move lies between this press and its release: they are neighbours in the list and share a
    // frame.
    EXPECT_EQ(inputs[9]["op"], "press");
    EXPECT_EQ(inputs[9]["f"], 180);
    EXPECT_EQ(inputs[10]["op"], "release");
    EXPECT_EQ(inputs[10]["f"], 180);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0]["f"], 68);
    EXPECT_GT(shots[0]["drag"].get<double>(), 0.5);
    EXPECT_EQ(shots[1]["f"], 180);
    // An exact comparison is right here: with no move between press and release the drag is zero
    // itself, not a small rounded value.
    EXPECT_EQ(shots[1]["drag"].get<double>(), 0.0);
    EXPECT_EQ(inputs[11]["op"], "click");
    // 3.5 × 60 = 210. The click is traced as an input although no such button exists, and the
    // warning carries the same frame.
    EXPECT_EQ(inputs[11]["f"], 210);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]["text"], "Headless: no button is named NoSuchButton");
    EXPECT_EQ(warnings[0]["f"], 210);
    ASSERT_FALSE(lines.empty());
    const json quit = *std::find_if(lines.begin(), lines.end(), [](const json& l) { return l["kind"] == "quit"; });
    EXPECT_EQ(quit["f"], 300);
    EXPECT_EQ(json::parse(r.summary)["frames"], 300);
}

// A click is a tap that the frame's input phase applies, as a finger's would be, so a wait it
// starts runs on the clock of the frame it was fed for: the first target comes exactly 0.5 s after
// the tap on Play, the time challenge's clock takes exactly 60 s from 01:00 to 00:00, and at a
// quarter of a second per frame the first target still comes 0.5 s after the tap.
TEST_F(HeadlessRunTest, WaitsStartedByATapRunFromTheTapsOwnFrame) {
    // The data name serves as data folder, script name, trace name and failure label, so it must
    // differ from case to case.
    struct Case {
        const char* data;
        float dt;
        int mode;
    };
    for (const Case c : {Case{"t60", 1.0f / 60.0f, 1}, Case{"t4", 0.25f, 1}, Case{"time", 1.0f / 60.0f, 2}}) {
        SCOPED_TRACE(c.data);
        // The launches that prepare the data use the default frame time. The case's own frame time
        // and mode apply only to the measured run.
        LaunchOnce(c.data);
        {
            // The store lives in an inner block, so this handle is gone before the run opens the
            // same folder. The mode has to be saved after LaunchOnce, which needs the folder to be
            // new.
            auto store = platform::SqlitePrefStore::Open(Path(c.data));
            ASSERT_TRUE(store);
            store->SetInt("mode", c.mode);
            store->Save();
        }
        HeadlessOptions o = Options(c.data);
        o.dt = c.dt;
        // The quit at 63 leaves room for the longest case: Play at 1 s plus a 60 s clock ends at
        // 61 s. The tap on ResumeButton is there to be refused, as nothing is paused at 0.5 s.
        o.scriptPath =
            WriteScript(std::string(c.data) + ".txt", "0.5 click ResumeButton\n1 click PlayButton\n63 quit\n");
        o.tracePath = Path(std::string(c.data) + ".jsonl");
        const RunResult r = headless::Run(o);
        ASSERT_EQ(r.exitCode, 0) << r.error;
        const std::vector<json> lines = Lines(ReadAll(o.tracePath));
        // Gives a pointer into lines, or null when nothing matches. Since lines is const and lives
        // to the end of the loop body, the pointers stay valid; each must be tested before it is
        // dereferenced.
        auto first = [&](auto match) -> const json* {
            auto it = std::find_if(lines.begin(), lines.end(), match);
            return it == lines.end() ? nullptr : &*it;
        };
        // A tap on a button that is not up is refused with a warning and changes nothing.
        const json* refused = first([](const json& l) { return l["kind"] == "log" && l["level"] == "warning"; });
        ASSERT_TRUE(refused);
        EXPECT_EQ((*refused)["text"], "Headless: the button ResumeButton is not up or not interactable; the tap did nothing");
        // No line for this panel may appear at all, shown or hidden, so a refused tap leaves no
        // trace beyond its input and warning.
        EXPECT_EQ(first([](const json& l) { return l["kind"] == "panel" && l["name"] == "pausedPanel"; }), nullptr);
        const json* tap = first([](const json& l) {
            return l["kind"] == "input" && l["op"] == "click" && l["name"] == "PlayButton";
        });
        const json* start = first([](const json& l) { return l["kind"] == "round" && l["phase"] == "start"; });
        const json* target = first([](const json& l) { return l["kind"] == "target"; });
        ASSERT_TRUE(tap && start && target);
        EXPECT_EQ((*start)["f"], (*tap)["f"]) << "the tap starts the round in the frame it is fed for";
        const int frames = (*target)["f"].get<int>() - (*tap)["f"].get<int>();
        // At 1/60 the wait is 30 frames, and 30 × 0.0166666675 is about 0.50000003, which is why a
        // small tolerance is needed. At 0.25 it is 2 frames, exactly 0.5. One frame more or less
        // fails in either case.
        EXPECT_NEAR(frames * static_cast<double>(c.dt), 0.5, 1e-6) << frames << " frames";
        // The clock lines are checked for mode 2 only; the two mode 1 cases end here.
        if (c.mode != 2) continue;
        const json* full = first([](const json& l) { return l["kind"] == "timer" && l["text"] == "01:00"; });
        const json* zero = first([](const json& l) { return l["kind"] == "timer" && l["text"] == "00:00"; });
        ASSERT_TRUE(full && zero);
        EXPECT_EQ((*full)["f"], (*tap)["f"]);
        EXPECT_EQ((*zero)["f"].get<int>() - (*full)["f"].get<int>(), 3600) << "60 s at 60 frames a second";
    }
}

TEST_F(HeadlessRunTest, RoundsEndTheRunOnceTheirMainPanelHasComeUp) {
    // No time limit is set, so the round count alone has to end this run.
    HeadlessOptions o = Options("r");
    o.autoplay = true;
    o.skill = 0.3f;
    o.seed = 3;
    o.rounds = 2;
    o.tracePath = Path("r.jsonl");
    const RunResult r = headless::Run(o);
    ASSERT_EQ(r.exitCode, 0) << r.error;
    const std::vector<json> lines = Lines(ReadAll(o.tracePath));
    int stops = 0, panelsAfterStop = 0;
    // Pairs each stop with the first main panel after it. A main panel with no stop before it is
    // not counted, and two stops followed by a single panel would count once and fail the check
    // for 2.
    bool stopped = false;
    std::size_t lastPanel = 0, quitAt = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const json& l = lines[i];
        if (l["kind"] == "round" && l["phase"] == "stop") {
            ++stops;
            stopped = true;
        }
        if (l["kind"] == "panel" && l["name"] == "mainPanel" && l["active"] == true) {
            lastPanel = i;
            if (stopped) ++panelsAfterStop;
            stopped = false;
        }
        if (l["kind"] == "quit") quitAt = i;
    }
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(panelsAfterStop, 2);
    // The run ends at the frame after the second panel came up.
    ASSERT_GT(quitAt, lastPanel);
    EXPECT_EQ(lines[quitAt]["f"].get<int>(), lines[lastPanel]["f"].get<int>() + 1);
    const json summary = json::parse(r.summary);
    EXPECT_EQ(summary["rounds"]["endless"], 2);
    EXPECT_EQ(summary["scores"]["endless"].size(), 2u);
}

// Per shot: the move of the target up when it was launched, and whether a centre hit, a hit or a miss followed.
struct ShotOutcome {
    std::string move;
    bool centre = false;
    bool hit = false;
    bool bonus = false;  // it took the bonus instead
};
// An event is credited to the latest shot, and events before the first shot are dropped. This
// holds only while a stone's outcome is traced before the next stone leaves; otherwise the result
// would go to the wrong shot.
std::vector<ShotOutcome> Outcomes(const std::vector<json>& lines) {
    std::vector<ShotOutcome> shots;
    std::string move;
    for (const json& l : lines) {
        if (l["kind"] == "target") move = l["move"];
        // The move is copied at launch, so a new target that comes up while the stone flies does
        // not change what this shot was aimed at. The three flags start as false.
        if (l["kind"] == "shot") shots.push_back({move});
        if (l["kind"] == "event" && !shots.empty()) {
            // One shot can collect several events: a centre hit counts below only when both id 4
            // and id 1 followed it.
            if (l["id"] == 4) shots.back().centre = true;
            if (l["id"] == 1) shots.back().hit = true;
            if (l["id"] == 6 || l["id"] == 7) shots.back().bonus = true;
        }
    }
    return shots;
}

TEST_F(HeadlessRunTest, AtFullSkillStandingTargetsAreHitInTheCentre) {
    auto play = [&](const std::string& name, float skill) {
        HeadlessOptions o = Options(name);
        o.autoplay = true;
        o.skill = skill;
        o.seed = 11;
        o.seconds = 30.0;
        o.tracePath = Path(name + ".jsonl");
        const RunResult r = headless::Run(o);
        EXPECT_EQ(r.exitCode, 0) << r.error;
        return Outcomes(Lines(ReadAll(o.tracePath)));
    };
    int standing = 0, centre = 0, moving = 0, movingHits = 0;
    for (const ShotOutcome& s : play("s1", 1.0f)) {
        // A stone that took the bonus says nothing about aim at the target, so it is left out of
        // both groups.
        if (s.bonus) continue;
        if (s.move == "NONE") {
            ++standing;
            if (s.centre && s.hit) ++centre;
        } else {
            ++moving;
            if (s.hit) ++movingHits;
        }
    }
    // Without a minimum count, a run with hardly any standing targets would pass the next check
    // almost unseen: with one such shot, centre could even be 0.
    EXPECT_GE(standing, 8);
    EXPECT_GE(centre, standing - 1);  // the last stone may still be flying
    // Swinging targets are led well enough to be hit too.
    EXPECT_GE(moving, 4);
    EXPECT_GE(movingHits, moving - 1);
    // Without skill most stones go astray.
    int shots = 0, hits = 0;
    for (const ShotOutcome& s : play("s0", 0.0f)) {
        ++shots;
        if (s.hit) ++hits;
    }
    EXPECT_GE(shots, 5);
    // The limit is a share of the shots, as their number may vary: with 5 shots the bound is 3.5,
    // so 3 hits pass and 4 fail.
    EXPECT_LT(hits, 0.7 * shots);
}

TEST_F(HeadlessRunTest, AnErrorLineMakesExitCodeOne) {
    {
        // A profile the game cannot read fully: it logs an error at start and goes on.
        std::filesystem::create_directories(Path("e"));
        auto store = platform::SqlitePrefStore::Open(Path("e"));
        ASSERT_TRUE(store);
        store->SetInt("first_start", 0);
        // These two values are what makes the profile unreadable: a count of 2 beside a skin entry
        // that does not fit it. The first_start value above only makes this a later launch.
        store->SetInt("skins_count", 2);
        store->SetInt("skins_id_aray", 5);
        store->Save();
    }
    HeadlessOptions o = Options("e");
    o.seconds = 1.0;
    o.tracePath = Path("e.jsonl");
    const RunResult r = headless::Run(o);
    // Exit code 1 means that the run went to its end but logged an error, so a summary still
    // exists and is parsed next. Code 2, for runs that never start, leaves the summary empty.
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(json::parse(r.summary)["errors"], 1);
    // This searches the raw text, so it also depends on level being written directly before text
    // in a trace line.
    EXPECT_NE(ReadAll(o.tracePath).find("\"level\":\"error\",\"text\":\"Cannot read the owned skins"),
              std::string::npos);
}

TEST_F(HeadlessRunTest, ADamagedStoreGivesTheSameTraceInAnyFolderAtAnyTime) {
    auto run = [&](const std::string& name) {
        dir.Write(name + "/prefs.db", "this is not a database, only some text that once was one");
        HeadlessOptions o = Options(name);
        o.seconds = 0.5;
        o.tracePath = Path(name + ".jsonl");
        // A damaged store is reported as a warning, and warnings leave the exit code at 0.
        EXPECT_EQ(headless::Run(o).exitCode, 0);
        return ReadAll(o.tracePath);
    };
    const std::string first = run("damaged-one");
    const std::string second = run("another-folder");
    EXPECT_EQ(first, second);
    std::string warning;
    for (const json& l : Lines(first))
        if (l["kind"] == "log" && l["level"] == "warning") warning = l["text"];
    // The trace writes $DATA in place of the data folder's path. That is what lets two runs in
    // differently named folders give equal bytes.
    EXPECT_EQ(warning.rfind("Preference store $DATA/prefs.db is damaged", 0), 0u) << warning;
    EXPECT_EQ(warning.find(dir.path()), std::string::npos) << warning;
    // The moved file's name carries the wall-clock stamp: in the log file, not in the trace.
    const std::regex stamp("[0-9]{8}T[0-9]{6}Z");
    EXPECT_FALSE(std::regex_search(warning, stamp)) << warning;
    // The log file is the place for what differs from run to run: it holds the real path and the
    // time stamp, such as 20240131T235959Z in form, that the trace leaves out.
    const std::string logFile = ReadAll(Path("damaged-one/tarvonix.log"));
    EXPECT_TRUE(std::regex_search(logFile, std::regex(Path("damaged-one") + "/prefs.db.damaged-[0-9]{8}T[0-9]{6}Z")))
        << logFile;
}

TEST_F(HeadlessRunTest, RunsThatCannotStartSayWhyWithExitCodeTwo) {
    struct Case {
        std::string what;
        HeadlessOptions options;
        std::string error;
    };
    const std::string bad = WriteScript("bad.txt", "0.5 click PlayButton\n1 pull 5\n");
    const std::string noSeed = WriteScript("noseed.rec", "0 quit\n");
    std::vector<Case> cases;
    {
        HeadlessOptions o = Options("x");
        o.scriptPath = bad;
        // An end is given here and in the next case so that the script is the only thing wrong;
        // without it the error about a missing end could come instead.
        o.seconds = 5.0;
        cases.push_back({"malformed script", o,
                         bad + ":2: 'pull' takes DX DY in pixels and an optional duration in seconds, got 1 values"});
    }
    {
        HeadlessOptions o = Options("x");
        o.scriptPath = Path("missing.txt");
        o.seconds = 5.0;
        cases.push_back({"missing script", o, "cannot read " + Path("missing.txt") + ": No such file or directory"});
    }
    {
        HeadlessOptions o = Options("x");
        o.replayPath = noSeed;
        cases.push_back({"replay without a seed", o,
                         noSeed + " has no \"# seed N\" line; --replay plays files that --record wrote"});
    }
    {
        HeadlessOptions o = Options("x");
        cases.push_back(
            {"no end", o, "a headless run needs an end: --rounds N, --seconds S or a quit line in its script"});
    }
    {
        HeadlessOptions o = Options("x");
        o.seconds = 1.0;
        o.tracePath = Path("no/such/dir/t.jsonl");
        cases.push_back({"unwritable trace", o,
                         "cannot write the trace file " + Path("no/such/dir/t.jsonl") + " (No such file or directory)"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunResult r = headless::Run(c.options);
        EXPECT_EQ(r.exitCode, 2);
        // The whole sentence is compared, so any change of wording in these messages has to be
        // made here too.
        EXPECT_EQ(r.error, c.error);
        EXPECT_TRUE(r.summary.empty());
    }
}

TEST(HeadlessOptionsTest, ParsesAndRefuses) {
    // Puts the program name and --headless in front, so the parser sees the arguments as they
    // stand on a real command line.
    auto parse = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"tarvonix", "--headless"});
        return ParseHeadlessOptions(args);
    };
    const OptionsResult ok =
        parse({"--data-dir", "/d",        "--seed",   "4294967295", "--lang",     "ru",       "--size", "720x1280",
               "--dt",       "0.02",      "--script", "s",          "--autoplay", "--skill",  "0.5",    "--rounds",
               "3",          "--seconds", "9.5",      "--trace",    "t",          "--record", "r"});
    ASSERT_TRUE(ok.options) << ok.error;
    const HeadlessOptions& o = *ok.options;
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.language, "ru");
    EXPECT_EQ(o.size, glm::ivec2(720, 1280));
    EXPECT_EQ(o.dt, 0.02f);
    EXPECT_EQ(o.scriptPath, "s");
    EXPECT_TRUE(o.autoplay);
    EXPECT_EQ(o.skill, 0.5f);
    EXPECT_EQ(o.rounds, 3);
    EXPECT_EQ(o.seconds, 9.5);
    EXPECT_EQ(o.tracePath, "t");
    EXPECT_EQ(o.recordPath, "r");
    // Parsing accepts an empty list although such a run has no end. That is checked later by Run,
    // since a quit line in the script can supply the end and the parser does not judge that here.
    const OptionsResult defaults = parse({});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->size, glm::ivec2(1080, 1920));
    EXPECT_EQ(defaults.options->dt, 1.0f / 60.0f);
    EXPECT_EQ(defaults.options->skill, 0.8f);
    // The seed stays unset instead of taking a default number, so the caller can tell whether one
    // was given.
    EXPECT_FALSE(defaults.options->seed);
    EXPECT_TRUE(parse({"--help"}).help);

    struct Bad {
        std::vector<std::string> args;
        std::string error;
    };
    // Most rows sit just outside a limit: 4294967296 is one above the largest 32-bit value, 16385
    // one above 16384, and 31536001 one above 365 × 86400 seconds. The skill of 1.5 comes with
    // --autoplay so that only its range is wrong.
    const std::vector<Bad> bad = {
        {{"--fast"}, "unknown option --fast"},
        {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-1"}, "--seed takes a whole number from 0 to 4294967295, not -1"},
        {{"--seed", "4294967296"}, "--seed takes a whole number from 0 to 4294967295, not 4294967296"},
        {{"--size", "1080"}, "--size takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not 1080"},
        {{"--size", "0x10"}, "--size takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not 0x10"},
        {{"--size", "16385x10"},
         "--size takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not 16385x10"},
        {{"--dt", "0"}, "--dt takes a frame time from 0.001 to 0.25 seconds, not 0"},
        {{"--dt", "1"}, "--dt takes a frame time from 0.001 to 0.25 seconds, not 1"},
        {{"--autoplay", "--skill", "1.5"}, "--skill takes a number from 0 to 1, not 1.5"},
        {{"--skill", "0.5"}, "--skill is the autoplay's; add --autoplay"},
        {{"--rounds", "0"}, "--rounds takes a whole number of rounds, 1 or more, not 0"},
        {{"--seconds", "-2"}, "--seconds takes a time in seconds above 0 and at most 31536000 (a year), not -2"},
        // Once a cast to a frame number: 1e18 ended at once, 1e12 would have run for years.
        {{"--seconds", "1e18"}, "--seconds takes a time in seconds above 0 and at most 31536000 (a year), not 1e18"},
        {{"--seconds", "31536001"},
         "--seconds takes a time in seconds above 0 and at most 31536000 (a year), not 31536001"},
        {{"--data-dir", ""}, "--data-dir needs a folder, not an empty name"},
        {{"--at", "2"}, "--at is the screenshot's moment; add --screenshot FILE.png"},
        {{"--screenshot", ""}, "--screenshot needs a file name"},
        {{"--screenshot", "s.png", "--at", "0"},
         "--at takes a time in seconds above 0 and at most 31536000 (a year), not 0"},
        {{"--replay", "r", "--autoplay"}, "--replay plays its own inputs; it takes no --script or --autoplay"},
        {{"--replay", "r", "--script", "s"}, "--replay plays its own inputs; it takes no --script or --autoplay"},
        {{"--replay", "r", "--seed", "1"}, "--replay takes the seed, frame time, size and language from its file"},
        {{"--replay", "r", "--lang", "de"}, "--replay takes the seed, frame time, size and language from its file"},
    };
    for (const Bad& b : bad) {
        // The expected sentence is printed when a row is wrongly accepted, as the loop itself does
        // not say which row it is on.
        const OptionsResult r = parse(b.args);
        EXPECT_FALSE(r.options) << b.error;
        EXPECT_EQ(r.error, b.error);
    }
}

TEST(HeadlessBinaryTest, BadOptionsAndScriptsExitWithTwoAndOneSentence) {
    TempDir dir;
    dir.Write("bad.txt", "0 press 1\n");
    const std::string out = dir.path() + "/out.txt";
    auto run = [&](const std::string& args) {
        // Both streams go to the same file, and each run overwrites it, so the text must be read
        // before the next call.
        const int status =
            std::system((std::string(TARVONIX_BIN) + " --headless " + args + " > " + out + " 2>&1").c_str());
        // std::system returns a wait status, not the exit code: an exit with 2 comes back as 512
        // on Linux, and WEXITSTATUS takes the 2 out of it.
        return WEXITSTATUS(status);
    };
    EXPECT_EQ(run("--bogus"), 2);
    // A mistake in the options adds a pointer to the help; a mistake inside a script, checked
    // next, names the file and line instead.
    EXPECT_EQ(ReadAll(out), "tarvonix: unknown option --bogus (see tarvonix --headless --help)\n");
    EXPECT_EQ(run("--seconds 1 --data-dir " + dir.path() + "/d --script " + dir.path() + "/bad.txt"), 2);
    EXPECT_EQ(ReadAll(out), "tarvonix: " + dir.path() + "/bad.txt:1: 'press' takes X Y in pixels, got 1 values\n");
    // The game's assets without its pictures (and the UI kit's manifest): one sentence naming
    // the first that is missing, and nothing runs.
    const std::filesystem::path assets = std::filesystem::path(dir.path()) / "assets";
    std::filesystem::create_directories(assets);
    // Links every entry of the real assets folder except art into the temporary one, so the
    // pictures are missing while the real folder stays untouched.
    for (const auto& entry : std::filesystem::directory_iterator(TARVONIX_ASSETS_DIR))
        if (entry.path().filename() != "art")
            std::filesystem::create_directory_symlink(entry.path(), assets / entry.path().filename());
    // The variable is set in front of the command, so it applies to this one child process and not
    // to the tests that follow.
    const int status = std::system(("TARVONIX_ASSETS=" + assets.string() + " " + std::string(TARVONIX_BIN) +
                                    " --headless --seconds 1 --data-dir " + dir.path() + "/e > " + out + " 2>&1")
                                       .c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string said = ReadAll(out);
    // The number of further missing files is left out of the check, so adding pictures does not
    // break it. The name of the first one is fixed, so the order in which files are looked up
    // matters.
    EXPECT_EQ(said.rfind("tarvonix: cannot load art/field/stone.svg: the file is missing or unreadable (and ", 0), 0u)
        << said;
    EXPECT_NE(said.find(" more)\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace app::headless
