// The picture cache: its key follows every source byte, size and name; a stored page comes back
// byte for byte; damaged or foreign files are misses; a slot keeps one file.
#include "engine/art/art_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/log/log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The text #3a8 occurs once in this source; the key test finds it there and changes a single
// digit.
constexpr const char* kDisc =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#3a8"/></svg>)";
constexpr const char* kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="10" height="10" fill="#e44"/></svg>)";

// Gives each test a cache path of its own. The tests build their own ArtCache on it, so they
// decide when files first appear.
class ArtCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart and the test name keeps tests of one run apart,
        // so no test counts or loads another's files.
        dir = fs::temp_directory_path() / ("tarvonix-cache-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears leftovers from an earlier process with the same id. The directory is not created
        // again here, so a successful Store has to make it.
        fs::remove_all(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::size_t Files() const {
        // Iterating over a missing directory would throw, and a cache that has stored nothing may
        // have made none, so that case counts as 0.
        if (!fs::exists(dir)) return 0;
        // Counts every direct entry, not just pages, so a temporary file left behind by Store
        // would also break the expected counts.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

// Uses a fresh builder for each call and never calls Build, so the key depends on the sources
// given here and on nothing drawn.
std::uint64_t KeyOf(const char* svg, int w, int h, const char* name = "a") {
    AtlasBuilder b;
    b.AddSvg(name, svg, w, h);
    return b.Key();
}

TEST_F(ArtCacheTest, KeyChangesWithTheSourceTheSizeAndTheName) {
    const std::uint64_t base = KeyOf(kDisc, 32, 32);
    EXPECT_EQ(KeyOf(kDisc, 32, 32), base);
    EXPECT_NE(KeyOf(kSquare, 32, 32), base);
    std::string oneByte = kDisc;
    // The find gives the index of the hash sign and 3 more reaches the last digit, so #3a8 becomes
    // #3a9. The length stays the same and only the content can change the key.
    oneByte[oneByte.find("#3a8") + 3] = '9';
    EXPECT_NE(KeyOf(oneByte.c_str(), 32, 32), base);
    EXPECT_NE(KeyOf(kDisc, 33, 32), base);
    EXPECT_NE(KeyOf(kDisc, 32, 33), base);
    EXPECT_NE(KeyOf(kDisc, 32, 32, "b"), base);
    // The order of sources is part of the page, so of the key.
    AtlasBuilder ab, ba;
    ab.AddSvg("a", kDisc, 8, 8);
    ab.AddSvg("b", kSquare, 8, 8);
    ba.AddSvg("b", kSquare, 8, 8);
    ba.AddSvg("a", kDisc, 8, 8);
    EXPECT_NE(ab.Key(), ba.Key());
}

TEST_F(ArtCacheTest, StoredPageComesBackByteForByte) {
    AtlasBuilder b;
    b.AddSvg("disc", kDisc, 24, 24);
    // A picture that is not square, beside one of another size, shows up swapped widths and
    // heights or mixed entries after loading.
    b.AddSvg("square", kSquare, 10, 30);
    AtlasPage built, loaded;
    ASSERT_TRUE(b.Build(&built));
    ArtCache cache(dir.string());
    std::string error;
    ASSERT_TRUE(cache.Store("sprites", b.Key(), built, &error)) << error;
    // Exactly mode 0700 is expected: the owner may do everything, group and others nothing.
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    ASSERT_TRUE(cache.Load("sprites", b.Key(), &loaded));
    EXPECT_EQ(loaded.image.width, built.image.width);
    EXPECT_EQ(loaded.image.height, built.image.height);
    EXPECT_EQ(loaded.image.pixels, built.image.pixels);
    ASSERT_EQ(loaded.entries.size(), 2u);
    const AtlasEntry* sq = loaded.Find("square");
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(sq->x, built.Find("square")->x);
    EXPECT_EQ(sq->height, 30);
    // Both halves of the lookup must match. First the slot is right and the key is one off, then
    // the key is right and the slot holds nothing.
    EXPECT_FALSE(cache.Load("sprites", b.Key() + 1, &loaded));
    EXPECT_FALSE(cache.Load("other", b.Key(), &loaded));
}

TEST_F(ArtCacheTest, DamagedFilesAreMisses) {
    AtlasBuilder b;
    b.AddSvg("disc", kDisc, 16, 16);
    AtlasPage page;
    ASSERT_TRUE(b.Build(&page));
    ArtCache cache(dir.string());
    ASSERT_TRUE(cache.Store("s", b.Key(), page));
    const std::string path = cache.PathFor("s", b.Key());
    const auto full = fs::file_size(path);
    // Losing one byte leaves the start of the file intact, so Load has to notice the short end and
    // not just check the beginning.
    fs::resize_file(path, full - 1);
    AtlasPage loaded;
    EXPECT_FALSE(cache.Load("s", b.Key(), &loaded));
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a cache file at all"; }
    EXPECT_FALSE(cache.Load("s", b.Key(), &loaded));
    // A symlink in the cache is never followed.
    fs::remove(path);
    const fs::path real = dir / "elsewhere";
    // The link gets a complete page as its target, stored under another slot and moved aside, so
    // the miss does not come from a missing or cut file.
    ASSERT_TRUE(cache.Store("t", b.Key(), page));
    fs::rename(cache.PathFor("t", b.Key()), real);
    fs::create_symlink(real, path);
    EXPECT_FALSE(cache.Load("s", b.Key(), &loaded));
}

TEST_F(ArtCacheTest, ASlotKeepsOneFile) {
    ArtCache cache(dir.string());
    AtlasPage page;
    // Each size gives a different key, so every round writes under a new key. Six stores go into
    // two slots, and a slot's newer page must replace its older one, leaving 2 files.
    for (int size : {8, 9, 10}) {
        AtlasBuilder b;
        b.AddSvg("disc", kDisc, size, size);
        ASSERT_TRUE(b.Build(&page));
        ASSERT_TRUE(cache.Store("sprites", b.Key(), page));
        ASSERT_TRUE(cache.Store("backdrop", b.Key(), page));
    }
    EXPECT_EQ(Files(), 2u);
}

TEST_F(ArtCacheTest, LoadOrBuildRendersOnceThenReads) {
    ArtCache cache(dir.string());
    AtlasBuilder b;
    b.AddSvg("disc", kDisc, 32, 32);
    AtlasPage first, second;
    ArtCache::Outcome cold, warm;
    ASSERT_TRUE(cache.LoadOrBuild("sprites", b, &first, 2, &cold));
    EXPECT_FALSE(cold.fromCache);
    // The builder is unchanged, so its key is the same as in the first call and the page just
    // stored is found.
    ASSERT_TRUE(cache.LoadOrBuild("sprites", b, &second, 2, &warm));
    EXPECT_TRUE(warm.fromCache);
    EXPECT_EQ(first.image.pixels, second.image.pixels);
}

TEST_F(ArtCacheTest, APageWithAPlaceholderIsLoggedAndNotKept) {
    ArtCache cache(dir.string());
    AtlasBuilder b;
    b.AddSvg("broken", "<svg", 16, 16);
    AtlasPage page;
    // The capture must exist before LoadOrBuild runs, or the warning would not be among its lines.
    platform::ScopedLogCapture log;
    ArtCache::Outcome outcome;
    // A source that cannot be drawn still counts as success, because the page holds a placeholder
    // in its place.
    ASSERT_TRUE(cache.LoadOrBuild("sprites", b, &page, 1, &outcome));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, platform::LogLevel::Warning);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves room for details after it.
    EXPECT_EQ(log.lines[0].text.rfind("Picture broken: the SVG document cannot be read", 0), 0u) << log.lines[0].text;
    EXPECT_NE(log.lines[0].text.find("; showing a placeholder"), std::string::npos);
    EXPECT_EQ(Files(), 0u);
}

TEST_F(ArtCacheTest, AnUnwritableCacheStillGivesThePictures) {
    fs::create_directories(dir);
    // A regular file as the parent makes creating the directory fail for every user. Permission
    // bits would not stop a test run as root.
    const fs::path file = dir / "not-a-dir";
    { std::ofstream(file) << "x"; }
    ArtCache cache((file / "tarvonix").string());
    AtlasBuilder b;
    b.AddSvg("disc", kDisc, 16, 16);
    AtlasPage page;
    platform::ScopedLogCapture log;
    // The page is built in memory, so failing to store it costs one log line and not the result.
    ASSERT_TRUE(cache.LoadOrBuild("sprites", b, &page));
    EXPECT_TRUE(page.image);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text.rfind("Picture cache not written (cannot create ", 0), 0u) << log.lines[0].text;
}

TEST(ArtCacheDirectory, FollowsXdgCacheHomeThenHome) {
    const char* savedXdg = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    const std::string xdg = savedXdg ? savedXdg : "";
    ::setenv("XDG_CACHE_HOME", "/tmp/xdg-cache", 1);
    EXPECT_EQ(ArtCache::DefaultDirectory(), "/tmp/xdg-cache/tarvonix");
    ::setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    // With the relative path ignored the result depends on HOME, so there is something to compare
    // only when HOME is set and not empty.
    const char* home = std::getenv("HOME");
    if (home && home[0]) {
        EXPECT_EQ(ArtCache::DefaultDirectory(), std::string(home) + "/.cache/tarvonix");
    }
    // The environment belongs to the whole process. A variable that was absent is removed again
    // and not left as an empty string, so later tests see what they saw before.
    if (savedXdg)
        ::setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    // The extension is dropped, and both the slash and the hyphen become underscores, which leaves
    // a flat name without subdirectories.
    EXPECT_EQ(CacheSlot("sprites/stone.svg"), "sprites_stone");
    EXPECT_EQ(CacheSlot("backdrops/meadow-dusk.svg"), "backdrops_meadow_dusk");
}

}  // namespace
}  // namespace engine
