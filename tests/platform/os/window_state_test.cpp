// The remembered window: its file survives a round trip, damage of every kind is ignored with
// one line, symlinks are never followed, and the window lands where a player can reach it.
#include "platform/os/sdl/window_state.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "tests/platform/prefs/prefs_test_util.h"

namespace platform {
namespace {

using prefs_testing::TempDir;

// The stream is a temporary, so it is flushed and closed before the function returns and a loader
// sees the complete bytes. Binary mode keeps them as given, NULs included. Empty input still
// creates a file, which is how an empty state differs from a missing one.
void WriteRaw(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadRaw(const std::string& path) { return ReadTextFile(path).value_or("<missing>"); }

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned. A null value removes the variable for the test.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // An empty optional means the variable was not set before, so it is removed again. The
    // environment belongs to the whole process, and a value left behind would reach later tests.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Kept as a pointer, not a copy: the name must outlive the object, as the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

const WindowState kSample{{-40, 25, 608, 1080}, true};

TEST(WindowStateTest, FileRoundTripsThroughSaveAndLoad) {
    TempDir dir;
    const std::string path = dir.path() + "/state/tarvonix/window.state";
    ScopedLogCapture log;
    ASSERT_TRUE(SaveWindowState(path, kSample));
    EXPECT_EQ(LoadWindowState(path), kSample);
    struct stat st{};
    ASSERT_EQ(::stat((dir.path() + "/state/tarvonix").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the state folder is private";
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"state"});
    EXPECT_TRUE(log.lines.empty());

    const WindowState windowed{{100, 200, 540, 960}, false};
    ASSERT_TRUE(SaveWindowState(path, windowed));
    EXPECT_EQ(LoadWindowState(path), windowed) << "a second save replaces the first";
    EXPECT_EQ(std::filesystem::directory_iterator(dir.path() + "/state/tarvonix")->path().filename(), "window.state")
        << "no temporary file is left beside it";
}

TEST(WindowStateTest, DamagedFilesGiveNothing) {
    const std::string good = FormatWindowState(kSample);
    struct Case {
        const char* what;
        std::string text;
    };
    // The binary case passes its length, 12, because its bytes begin with a NUL and would
    // otherwise give an empty string. The last case is refused for its size alone: blank lines are
    // accepted, as the check after the loop shows, but 1100 newlines push it over the limit.
    const Case cases[] = {
        {"empty", ""},
        {"a key missing", "version=1\nx=0\ny=0\nwidth=600\nheight=900\n"},
        {"a key twice", good + "x=5\n"},
        {"an unknown key", good + "colour=7\n"},
        {"a line without =", good + "fullscreen\n"},
        {"not a number", "version=1\nx=zero\ny=0\nwidth=600\nheight=900\nfullscreen=0\n"},
        {"trailing junk", "version=1\nx=0\ny=0\nwidth=600px\nheight=900\nfullscreen=0\n"},
        {"a number too big for int", "version=1\nx=99999999999\ny=0\nwidth=600\nheight=900\nfullscreen=0\n"},
        {"a size too small", "version=1\nx=0\ny=0\nwidth=5\nheight=900\nfullscreen=0\n"},
        {"a size too large", "version=1\nx=0\ny=0\nwidth=600\nheight=20000\nfullscreen=0\n"},
        {"fullscreen neither 0 nor 1", "version=1\nx=0\ny=0\nwidth=600\nheight=900\nfullscreen=2\n"},
        {"another version", "version=2\nx=0\ny=0\nwidth=600\nheight=900\nfullscreen=0\n"},
        {"spaces around =", "version = 1\nx=0\ny=0\nwidth=600\nheight=900\nfullscreen=0\n"},
        {"binary", std::string("\x00\xff\x13version=1", 12)},
        {"over a kilobyte", good + std::string(1100, '\n')},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(ParseWindowState(c.text), std::nullopt) << c.what;
        const std::string path = dir.File("window.state");
        WriteRaw(path, c.text);
        ScopedLogCapture log;
        EXPECT_EQ(LoadWindowState(path), std::nullopt) << c.what;
        // The capture is new on each pass, so the count covers this case only. ASSERT leaves the
        // test when nothing was logged, which keeps log.lines[0] below in range.
        ASSERT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(log.lines[0], (LogLine{LogLevel::Warning, "The window state " + path +
                                                                 " is damaged; the window opens at its default place"}))
            << c.what;
    }
    EXPECT_EQ(ParseWindowState("\nfullscreen=1\nheight=1080\nwidth=608\ny=25\nx=-40\nversion=1"), kSample)
        << "any order, blank lines and no final newline are fine";
}

TEST(WindowStateTest, MissingFileIsSilentAndOddFilesAreNotRead) {
    TempDir dir;
    ScopedLogCapture log;
    EXPECT_EQ(LoadWindowState(dir.File("window.state")), std::nullopt);
    EXPECT_TRUE(log.lines.empty()) << "a first launch has no state and says nothing";

    // A symlink to a perfectly good state is not followed.
    const std::string elsewhere = dir.File("elsewhere");
    WriteRaw(elsewhere, FormatWindowState(kSample));
    ASSERT_EQ(::symlink(elsewhere.c_str(), dir.File("link.state").c_str()), 0);
    EXPECT_EQ(LoadWindowState(dir.File("link.state")), std::nullopt);
    ASSERT_EQ(::mkdir(dir.File("folder.state").c_str(), 0700), 0);
    EXPECT_EQ(LoadWindowState(dir.File("folder.state")), std::nullopt);
    // Opening a pipe for reading normally blocks until a writer appears, and there is none here,
    // so a loader that opened it plainly would hang the test.
    ASSERT_EQ(::mkfifo(dir.File("fifo.state").c_str(), 0600), 0);
    EXPECT_EQ(LoadWindowState(dir.File("fifo.state")), std::nullopt) << "a pipe is neither read nor waited on";
    // One line each for the link, the folder and the pipe; the missing file at the start added
    // none.
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(WindowStateTest, SavingOverASymlinkReplacesTheLinkNotItsTarget) {
    TempDir dir;
    const std::string target = dir.File("precious");
    WriteRaw(target, "keep me");
    ASSERT_EQ(::symlink(target.c_str(), dir.File("window.state").c_str()), 0);
    ScopedLogCapture log;
    EXPECT_TRUE(SaveWindowState(dir.File("window.state"), kSample));
    EXPECT_EQ(ReadRaw(target), "keep me");
    struct stat st{};
    // lstat looks at the name itself. stat would follow a surviving link to the regular file
    // behind it, and the next check would pass wrongly.
    ASSERT_EQ(::lstat(dir.File("window.state").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(LoadWindowState(dir.File("window.state")), kSample);
    EXPECT_TRUE(log.lines.empty());
}

TEST(WindowStateTest, AStateThatCannotBeWrittenIsReportedOnce) {
    TempDir dir;
    // A regular file in the place of a folder makes the save fail whatever the user's rights, so
    // the test also holds for root, whom permission bits would not stop.
    WriteRaw(dir.File("file"), "a file where the folder should be");
    ScopedLogCapture log;
    EXPECT_FALSE(SaveWindowState(dir.File("file/window.state"), kSample));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, LogLevel::Warning);
    EXPECT_TRUE(log.lines[0].text.starts_with("The window state cannot be kept in " + dir.File("file/window.state")))
        << log.lines[0].text;
}

TEST(WindowStateTest, StatePathFollowsXdgStateHome) {
    {
        ScopedEnv state("XDG_STATE_HOME", "/tmp/xdg-state");
        ScopedEnv home("HOME", "/home/ada");
        EXPECT_EQ(DefaultWindowStatePath(), "/tmp/xdg-state/tarvonix/window.state");
    }
    {
        // A relative XDG_STATE_HOME is passed over, and the path is built from HOME with
        // .local/state in between.
        ScopedEnv state("XDG_STATE_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/home/ada");
        EXPECT_EQ(DefaultWindowStatePath(), "/home/ada/.local/state/tarvonix/window.state");
    }
    {
        ScopedEnv state("XDG_STATE_HOME", nullptr);
        ScopedEnv home("HOME", nullptr);
        EXPECT_EQ(DefaultWindowStatePath(), "");
    }
}

TEST(WindowPlacementTest, DefaultSizeIsPortraitAsTallAsFits) {
    struct Case {
        WindowRect usable;
        glm::ivec2 want;
    };
    // The figures follow from leaving 48 units of height free and keeping 9:16: 1040 - 48 = 992,
    // and 992 * 9 / 16 = 558. Fractions are cut, not rounded: 1365 * 9 / 16 is 767.8 and gives
    // 767. At 600 x 2400 that width would not fit, so the full 600 is used and the height is 600 *
    // 16 / 9, cut to 1066.
    const Case cases[] = {
        {{0, 0, 1920, 1040}, {558, 992}},     // a landscape desktop with a task bar
        {{0, 0, 1280, 2048}, {1125, 2000}},   // a tall virtual screen
        {{0, 27, 2560, 1413}, {767, 1365}},   // a panel at the top
        {{0, 0, 600, 2400}, {600, 1066}},     // narrower than 9:16 of its height: the width decides
        {{0, 0, 100, 100}, {120, 213}},       // tinier than any window: the smallest window
    };
    for (const Case& c : cases) {
        const glm::ivec2 size = DefaultWindowSize(c.usable);
        EXPECT_EQ(size, c.want) << c.usable.width << " x " << c.usable.height;
        // Whole pixels rarely hit 9:16 exactly, hence the tolerance: 120 / 213 is about 0.5634
        // against 0.5625. The cast avoids an integer division, which would give 0.
        EXPECT_NEAR(double(size.x) / size.y, 9.0 / 16.0, 0.003);
    }
}

TEST(WindowPlacementTest, RememberedPlaceIsKeptWhileItCanBeReached) {
    const WindowRect left{0, 0, 1920, 1040};
    const WindowRect right{1920, 0, 1280, 1024};
    const WindowRect both[] = {left, right};
    const auto remembered = [](WindowRect r) { return std::optional<WindowState>(WindowState{r, false}); };
    struct Case {
        const char* what;
        std::optional<WindowState> state;
        std::span<const WindowRect> areas;
        glm::ivec2 asked;
        WindowRect want;
    };
    // An asked size of {0, 0} means none was given. Centring gives x = (1920 - 558) / 2 = 681 and
    // y = (1040 - 992) / 2 = 24; for 1080 x 1920 the y would be -440 and is raised to 0. A
    // remembered height of 1900 is cut to the display's 1024, while an asked height of 1280 is
    // kept although it does not fit. The rectangle at y -800 reaches down to 100, so it overlaps
    // the display, yet its top edge does not.
    const Case cases[] = {
        {"first launch: centred at the default size", std::nullopt, both, {0, 0}, {681, 24, 558, 992}},
        {"--size taller than the display: the top stays on it", std::nullopt, both, {1080, 1920}, {420, 0, 1080, 1920}},
        {"remembered on the second display", remembered({2000, 10, 500, 900}), both, {0, 0}, {2000, 10, 500, 900}},
        {"remembered, --size wins on size", remembered({2000, 10, 500, 900}), both, {720, 1280}, {2000, 10, 720, 1280}},
        {"remembered larger than its display: shrunk", remembered({1950, 0, 1200, 1900}), both, {0, 0},
         {1950, 0, 1200, 1024}},
        {"the second display is gone", remembered({2000, 10, 500, 900}), std::span(both, 1), {0, 0},
         {681, 24, 558, 992}},
        {"only the bottom is on screen: the title bar is out of reach", remembered({100, -800, 500, 900}), both,
         {0, 0}, {681, 24, 558, 992}},
        {"no display at all", std::nullopt, {}, {0, 0}, {0, 0, 540, 960}},
    };
    for (const Case& c : cases) EXPECT_EQ(PlaceWindow(c.state, c.areas, c.asked), c.want) << c.what;
}

}  // namespace
}  // namespace platform
