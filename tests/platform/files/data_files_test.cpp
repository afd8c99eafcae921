// The game's own files in the data directory and the files a player hands it: no symbolic link
// is followed, what the game creates is private, a failed write is reported once, and inputs are
// regular files of a bounded size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/analytics/analytics.h"
#include "platform/clock/clock.h"
#include "platform/files/files.h"
#include "platform/log/log.h"
#include "tests/support/child_process.h"
#include "tests/support/dir_snapshot.h"
#include "tests/support/test_platform.h"

namespace platform {
namespace {

using test_support::RunInChild;
using test_support::Snapshot;
using test_support::TempDir;

std::string Path(const TempDir& dir, const std::string& name) { return dir.path() + "/" + name; }

int ModeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(DataFiles, TheScreenshotNeverWritesThroughALink) {
    TempDir dir, elsewhere;
    elsewhere.Write("victim", "keep me");
    const std::string victim = Path(elsewhere, "victim");
    // A link planted under the old temporary name is never touched: the write goes elsewhere.
    ASSERT_EQ(::symlink(victim.c_str(), Path(dir, "new_record.jpg.tmp").c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteFileAtomic(Path(dir, "new_record.jpg"), "jpeg bytes", &error)) << error;
    auto snap = Snapshot(dir.path());
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap["/new_record.jpg"].content, "jpeg bytes");
    EXPECT_EQ(snap["/new_record.jpg"].mode, 0600u);
    EXPECT_EQ(snap["/new_record.jpg.tmp"].type, 'l');

    // A link where the picture goes is refused, kept, and its target left alone.
    ASSERT_EQ(::unlink(Path(dir, "new_record.jpg").c_str()), 0);
    ASSERT_EQ(::symlink(victim.c_str(), Path(dir, "new_record.jpg").c_str()), 0);
    const auto before = Snapshot(dir.path());
    EXPECT_FALSE(WriteFileAtomic(Path(dir, "new_record.jpg"), "jpeg bytes", &error));
    EXPECT_EQ(error, Path(dir, "new_record.jpg") + " is a symbolic link, which the game never follows or replaces");
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(Snapshot(elsewhere.path())["/victim"].content, "keep me");
}

TEST(DataFiles, TheLogAndAnalyticsFilesAreTheGamesOwn) {
    for (const char* name : {"tarvonix.log", "analytics.jsonl"}) {
        SCOPED_TRACE(name);
        TempDir dir, elsewhere;
        const std::string path = Path(dir, name);
        auto open = [&](std::string* error) -> std::string {
            ScopedLogCapture log;
            std::string warning;
            if (std::string(name) == "tarvonix.log") {
                FileSink sink(path);
                if (!sink.IsOpen()) *error = sink.error();
                sink.Write(LogLevel::Info, "a line");
                return sink.IsOpen() ? "open" : "closed";
            }
            ManualClock clock(0);
            LocalAnalytics analytics(path, clock);
            analytics.LogEvent("start");
            if (!log.lines.empty()) *error = log.lines[0].text;
            return log.lines.empty() ? "open" : "closed";
        };
        // New: private to the user, whatever the umask.
        const mode_t saved = ::umask(0277);
        std::string error;
        EXPECT_EQ(open(&error), "open") << error;
        ::umask(saved);
        EXPECT_EQ(ModeOf(path), 0600);
        // Found: keeps its mode.
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        EXPECT_EQ(open(&error), "open") << error;
        EXPECT_EQ(ModeOf(path), 0640);
        // A link, to a file or to nothing: refused, left, never followed.
        for (bool dangling : {false, true}) {
            std::filesystem::remove(path);
            const std::string target = Path(elsewhere, dangling ? "nothing" : "target");
            if (!dangling) elsewhere.Write("target", "system file");
            ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
            const auto before = Snapshot(dir.path());
            const auto targets = Snapshot(elsewhere.path());
            error.clear();
            EXPECT_EQ(open(&error), "closed");
            const std::string refusal = path + " is a symbolic link, which the game never follows";
            EXPECT_NE(error.find(refusal), std::string::npos) << error;
            EXPECT_EQ(Snapshot(dir.path()), before);
            EXPECT_EQ(Snapshot(elsewhere.path()), targets);
        }
    }
}

// A full disk while the game runs: the analytics file says so once, not once per event, and
// again only after it has recovered; the log file says so once on stderr.
TEST(DataFiles, AWriteThatFailsIsReportedOnce) {
    TempDir dir;
    const auto child = RunInChild({}, [&]() -> std::string {
        ::signal(SIGXFSZ, SIG_IGN);
        // stderr into a pipe: a file would be held to the limit too.
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK) != 0) return "no pipe";
        std::fflush(stderr);
        ::dup2(fds[1], 2);
        ManualClock clock(0);
        ScopedLogCapture log;
        LocalAnalytics analytics(Path(dir, "analytics.jsonl"), clock);
        FileSink sink(Path(dir, "tarvonix.log"));
        analytics.LogEvent("before");
        sink.Write(LogLevel::Info, "before");
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = 16;  // both files are past this already: every append fails
        ::setrlimit(RLIMIT_FSIZE, &limit);
        for (int i = 0; i < 5; ++i) {
            analytics.LogEvent("while full");
            sink.Write(LogLevel::Info, "while full");
        }
        limit.rlim_cur = unlimited;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        analytics.LogEvent("after");
        sink.Write(LogLevel::Info, "after");
        std::string out;
        for (const LogLine& line : log.lines) out += line.text + "\n";
        std::fflush(stderr);
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        return out + "--\n" + std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
    });
    ASSERT_TRUE(child.exited && child.status == 0) << child.output;
    EXPECT_EQ(child.output, "Cannot write the analytics file " + Path(dir, "analytics.jsonl") +
                                " (File too large); events are lost until it can\n--\n[warning] Cannot write the log "
                                "file " +
                                Path(dir, "tarvonix.log") + " (File too large); its lines are lost until it can\n");
    std::ifstream log(Path(dir, "tarvonix.log"));
    const std::string text(std::istreambuf_iterator<char>(log), {});
    EXPECT_EQ(text.rfind("[info] before\n", 0), 0u) << text;
    EXPECT_NE(text.find("[info] after\n"), std::string::npos) << text;
}

TEST(DataFiles, InputsAreRegularFilesOfBoundedSize) {
    TempDir dir;
    dir.Write("backup.json", "{}");
    ASSERT_EQ(::mkfifo(Path(dir, "pipe").c_str(), 0600), 0);
    {
        // Sparse: one byte over the limit costs no disk.
        std::FILE* big = std::fopen(Path(dir, "big.json").c_str(), "w");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(::ftruncate(::fileno(big), static_cast<off_t>(kMaxInputFileBytes + 1)), 0);
        std::fclose(big);
    }
    struct Case {
        std::string path;
        std::size_t limit;
        std::string error;  // empty: read
    };
    const std::vector<Case> cases = {
        {Path(dir, "backup.json"), kMaxInputFileBytes, ""},
        {Path(dir, "backup.json"), 2, ""},
        {Path(dir, "backup.json"), 1, "larger than 1 bytes, the most the game reads"},
        {Path(dir, "big.json"), kMaxInputFileBytes, "larger than 64 MiB, the most the game reads"},
        {"/dev/zero", kMaxInputFileBytes, "not a regular file"},
        {dir.path(), kMaxInputFileBytes, "not a regular file"},
        {Path(dir, "pipe"), kMaxInputFileBytes, "not a regular file"},
        {Path(dir, "missing.json"), kMaxInputFileBytes, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        const auto text = ReadInputFile(c.path, &error, c.limit);
        EXPECT_EQ(text.has_value(), c.error.empty());
        EXPECT_EQ(error, c.error);
        if (text) {
            EXPECT_EQ(*text, "{}");
        }
    }
}

TEST(DataFiles, ADataDirectoryOthersCanWriteIsUsedButReported) {
    TempDir dir;
    const std::string data = Path(dir, "data");
    const DataDirResult fresh = ResolveDataDir(data);
    EXPECT_TRUE(fresh.error.empty());
    EXPECT_TRUE(fresh.warning.empty());
    EXPECT_EQ(ModeOf(data), 0700);
    ASSERT_EQ(::chmod(data.c_str(), 0777), 0);
    const DataDirResult shared = ResolveDataDir(data);
    EXPECT_TRUE(shared.error.empty());
    EXPECT_EQ(shared.warning, "The data directory " + data +
                                  " can be written by other users (mode 0777); the game uses it, but they could change "
                                  "or replace your profile: chmod 700 it");
    EXPECT_EQ(ModeOf(data), 0777);  // not the game's to change

    // The tools that only look create nothing.
    const DataDirResult missing = ResolveDataDir(Path(dir, "absent"), false);
    EXPECT_TRUE(missing.error.empty());
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(std::filesystem::exists(Path(dir, "absent")));
}

}  // namespace
}  // namespace platform
