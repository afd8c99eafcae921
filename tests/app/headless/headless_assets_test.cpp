// The real binary over assets with one broken animation file: it refuses to start with exit
// status 2 and one sentence that names the file and what is wrong with it, and does not crash.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/test_platform.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The game's assets with the animation folder copied and everything else shared.
void CopyAssets(const fs::path& to) {
    const fs::path from = TARVONIX_ASSETS_DIR;
    fs::create_directories(to);
    for (const auto& entry : fs::directory_iterator(from)) {
        if (entry.path().filename() == "animation")
            fs::copy(entry.path(), to / "animation", fs::copy_options::recursive);
        else
            fs::create_directory_symlink(entry.path(), to / entry.path().filename());
    }
}

int RunGame(const test_support::TempDir& dir, const std::string& out) {
    const std::string command = "TARVONIX_ASSETS=" + dir.path() + "/assets " + TARVONIX_BIN +
                                " --headless --seconds 2 --data-dir " + dir.path() + "/data > " + out + " 2>&1";
    return WEXITSTATUS(std::system(command.c_str()));
}

TEST(HeadlessAssets, ABrokenAnimationFileStopsTheStartWithOneSentence) {
    test_support::TempDir dir;
    CopyAssets(fs::path(dir.path()) / "assets");
    const std::string out = dir.path() + "/out.txt";
    ASSERT_EQ(RunGame(dir, out), 0) << ReadAll(out);  // the copy as it is plays

    {
        std::ofstream hit(fs::path(dir.path()) / "assets/animation/clips/hit.json", std::ios::trunc);
        hit << R"({"tracks": [{"property": "alpha", "keys": [[0, 1], [0.5, 0], [0.3, 1]]}]})";
    }
    EXPECT_EQ(RunGame(dir, out), 2);
    EXPECT_EQ(ReadAll(out),
              "tarvonix: cannot load animation/clips/hit.json: track 1 (alpha): key 3 at 0.3 s does not come after "
              "key 2 at 0.5 s\n");

    fs::remove(fs::path(dir.path()) / "assets/animation/clips/hit.json");
    fs::remove(fs::path(dir.path()) / "assets/animation/controllers/bunny.json");
    EXPECT_EQ(RunGame(dir, out), 2);
    EXPECT_EQ(ReadAll(out),
              "tarvonix: cannot load animation/controllers/bunny.json: there is no such file, or it cannot be read "
              "(and 1 more)\n");
}

}  // namespace
