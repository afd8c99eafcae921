// Whole headless runs under faults: a disk that fills up during play and frees again costs the
// player nothing, links planted in the data directory are never followed, outputs that cannot be
// written fail the run, inputs are bounded, and a screenshot too large for memory only fails.
#include "app/headless/headless.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/screen.h"
#include "platform/prefs/sqlite_pref_store.h"
#include "tests/support/child_process.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/faulty_vfs.h"
#include "tests/support/test_platform.h"

namespace app::headless {
namespace {

using nlohmann::json;
using test_support::Snapshot;
using test_support::TempDir;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log lines of a trace at one level.
std::vector<std::string> LogLines(const std::string& trace, const std::string& level) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);) {
        const json l = json::parse(line);
        if (l["kind"] == "log" && l["level"] == level) out.push_back(l["text"]);
    }
    return out;
}

class HeadlessFaultsTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path() + "/" + name; }
    HeadlessOptions Autoplay(const std::string& dataName, int rounds) const {
        HeadlessOptions o;
        o.dataDir = Path(dataName);
        o.autoplay = true;
        o.seed = 3;
        o.rounds = rounds;
        o.tracePath = Path(dataName + ".jsonl");
        return o;
    }

    TempDir dir;

private:
};

// The same run twice, the second with a disk that is full from the first second to near the
// end: it plays the same, says so once, and at the last save stores what the first stored.
TEST_F(HeadlessFaultsTest, AFullDiskDuringPlayCostsNothingOnceSpaceReturns) {
    const RunResult clean = headless::Run(Autoplay("clean", 2));
    ASSERT_EQ(clean.exitCode, 0) << clean.error;
    const json a = json::parse(clean.summary);
    const std::uint64_t frames = a["frames"];
    ASSERT_GT(frames, 600u);

    RunResult full;
    {
        test_support::FaultyVfs vfs;
        HeadlessOptions o = Autoplay("full", 2);
        o.afterFrame = [&](std::uint64_t frame, double) { vfs.faults.writes = frame >= 60 && frame < frames - 30; };
        full = headless::Run(o);
        EXPECT_GT(vfs.refused, 0);
    }
    EXPECT_EQ(full.exitCode, 1);  // the error line
    json b = json::parse(full.summary);
    EXPECT_EQ(b["errors"], 1);
    b["errors"] = 0;
    EXPECT_EQ(b, a);
    const std::string trace = ReadAll(Path("full.jsonl"));
    const std::vector<std::string> errors = LogLines(trace, "error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("could not store"), std::string::npos) << errors[0];

    auto store = platform::SqlitePrefStore::Open(Path("full"));
    auto reference = platform::SqlitePrefStore::Open(Path("clean"));
    ASSERT_TRUE(store && reference);
    EXPECT_EQ(store->All(), reference->All());
    EXPECT_EQ(store->GetInt("best_endless"), a["best"]["endless"].get<int>());
}

// Links where the log, the analytics file and the screenshot go are refused with a warning and
// the run goes on; a link where the store goes stops the run before it starts. No target changes.
TEST_F(HeadlessFaultsTest, LinksInTheDataDirectoryAreNeverFollowed) {
    TempDir elsewhere;
    elsewhere.Write("system-file", "not the game's");
    const std::string target = elsewhere.path() + "/system-file";
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    std::filesystem::create_directories(Path("d"));
    for (const char* name : {"tarvonix.log", "analytics.jsonl", "new_record.jpg"})
        ASSERT_EQ(::symlink(target.c_str(), (Path("d") + "/" + name).c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere.path() + "/absent").c_str(), (Path("d") + "/new_record.jpg.tmp").c_str()), 0);
    const auto targets = Snapshot(elsewhere.path());

    const RunResult r = headless::Run(Autoplay("d", 1));
    EXPECT_EQ(r.exitCode, 0) << r.error;
    const std::vector<std::string> warnings = LogLines(ReadAll(Path("d.jsonl")), "warning");
    // The trace names the data directory $DATA from the start.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "The log is not kept in a file: $DATA/tarvonix.log is a symbolic link, which the game "
                            "never follows",
                            "Analytics events are not kept: $DATA/analytics.jsonl is a symbolic link, which the "
                            "game never follows",
                            "Cannot save the record screenshot $DATA/new_record.jpg: $DATA/new_record.jpg is a "
                            "symbolic link, which the game never follows or replaces",
                        }));
    EXPECT_EQ(Snapshot(elsewhere.path()), targets);
    for (const char* name : {"tarvonix.log", "analytics.jsonl", "new_record.jpg", "new_record.jpg.tmp"})
        EXPECT_TRUE(std::filesystem::is_symlink(Path("d") + "/" + name)) << name;

    std::filesystem::create_directories(Path("s"));
    ASSERT_EQ(::symlink(target.c_str(), (Path("s") + "/prefs.db").c_str()), 0);
    const auto before = Snapshot(Path("s"));
    HeadlessOptions o = Autoplay("s", 1);
    o.tracePath.clear();
    const RunResult s = headless::Run(o);
    EXPECT_EQ(s.exitCode, 2);
    EXPECT_EQ(s.error, "Preference store " + Path("s") + "/prefs.db cannot be opened: " + Path("s") +
                           "/prefs.db is a symbolic link, which the game never follows; move the link away and put "
                           "the file itself there.");
    EXPECT_TRUE(s.summary.empty());
    // The log file the run made is the only change: the sentence is in it.
    auto after = Snapshot(Path("s"));
    EXPECT_NE(after["/tarvonix.log"].content.find("is a symbolic link"), std::string::npos);
    after.erase("/tarvonix.log");
    after.erase("/analytics.jsonl");
    EXPECT_EQ(after, before);
    EXPECT_EQ(Snapshot(elsewhere.path()), targets);
}

TEST_F(HeadlessFaultsTest, OutputsThatCannotBeWrittenFailTheRun) {
    for (const char* which : {"trace", "record"}) {
        SCOPED_TRACE(which);
        HeadlessOptions o;
        o.dataDir = Path(std::string("o-") + which);
        o.seconds = 1.0;
        (std::string(which) == "trace" ? o.tracePath : o.recordPath) = "/dev/full";
        const RunResult r = headless::Run(o);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.error, std::string("cannot write the ") + which + " file /dev/full (No space left on device)");
        EXPECT_FALSE(r.summary.empty());  // the run itself happened
    }
}

TEST_F(HeadlessFaultsTest, InputsAndReplayHeadersAreBounded) {
    dir.Write("huge.rec", "# seed 1\n# size 99999x99999\n0 quit\n");
    dir.Write("zero-dt.rec", "# seed 1\n# dt 0\n0 quit\n");
    dir.Write("far.txt", "1e300 quit\n");
    struct Case {
        std::string script, replay, error;
    };
    const std::vector<Case> cases = {
        {"", Path("huge.rec"),
         Path("huge.rec") + ":2: '# size' takes WIDTHxHEIGHT in pixels, each from 1 to 16384, such as 1080x1920, not "
                            "99999x99999"},
        {"", Path("zero-dt.rec"), Path("zero-dt.rec") + ":2: '# dt' takes a frame time from 0.001 to 0.25 seconds, not 0"},
        {Path("far.txt"), "",
         Path("far.txt") + ":1: a time cannot be beyond 31536000 seconds, a year of game time (1e300)"},
        {"/dev/zero", "", "cannot read /dev/zero: not a regular file"},
        {"", dir.path(), "cannot read " + dir.path() + ": not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        HeadlessOptions o;
        o.dataDir = Path("unused");
        o.scriptPath = c.script;
        o.replayPath = c.replay;
        if (!c.script.empty()) o.seconds = 1.0;
        const RunResult r = headless::Run(o);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.error, c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(Path("unused")));
}

TEST_F(HeadlessFaultsTest, ALanguageTheGameDoesNotHaveIsReported) {
    HeadlessOptions o;
    o.dataDir = Path("l");
    o.language = "xx";
    o.seconds = 0.5;
    o.tracePath = Path("l.jsonl");
    const RunResult r = headless::Run(o);
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(LogLines(ReadAll(o.tracePath), "warning"),
              std::vector<std::string>{"The language code \"xx\" is not one of the game's (en, de, ru, es, fr, pt, sv, "
                                       "da, nl, cs, pl, tr, it) and is not used"});
}

// The largest screen there is, in a process that cannot find the memory for its picture: the
// record screenshot fails with its warning and the round goes on to its end.
TEST_F(HeadlessFaultsTest, AScreenshotThatCannotBeAllocatedOnlyFails) {
    if (test_support::UnderAddressSanitizer())
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit this test sets";
    const auto child = test_support::RunInChild({}, [&]() -> std::string {
        std::ifstream status("/proc/self/status");
        long vmKb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::stol(line.substr(7));
        // Room for the run, not for a 16384 × 16384 RGB picture (768 MiB).
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(vmKb) * 1024 + (rlim_t{384} << 20);
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return "no limit";
        HeadlessOptions o = Autoplay("big", 1);
        o.size = {16384, 16384};
        const RunResult r = headless::Run(o);
        return std::to_string(r.exitCode) + " " + r.summary;
    });
    ASSERT_TRUE(child.exited && child.status == 0) << "status " << child.status << ": " << child.output;
    ASSERT_EQ(child.output.rfind("0 {", 0), 0u) << child.output;
    const json summary = json::parse(child.output.substr(2));
    EXPECT_EQ(summary["rounds"]["endless"], 1);
    EXPECT_EQ(LogLines(ReadAll(Path("big.jsonl")), "warning"),
              std::vector<std::string>{"Cannot take the record screenshot: no picture of the screen"});
    EXPECT_FALSE(std::filesystem::exists(Path("big/new_record.jpg")));
}

}  // namespace
}  // namespace app::headless
