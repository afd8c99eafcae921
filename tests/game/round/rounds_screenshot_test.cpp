// The new-record screenshot: a round that beats the mode's best leaves "new_record.jpg" in the
// data folder, a JPEG of the screen written at the end of the frame in which the round ended;
// a round without a record leaves nothing, and a folder that cannot be written ends only the
// screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/screen.h"
#include "game/round/level_controller.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TempDir;
using test_support::TestPlatform;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A later launch whose data folder is `dataDir`, with `best` as the endless mode's best score:
// a round of one plain hit and the miss that ends it.
struct ScreenshotRound {
    ScreenshotRound(const std::string& dataDir, int best) {
        platform.services.dataDir = dataDir;
        platform.prefs.SetInt("best_endless", best);
        game = std::make_unique<GameHarness>(platform);
        player = std::make_unique<rounds::Player>(*game, events);
        game->Frames(3);
        game->Play();
        EXPECT_EQ(player->ShootStanding(0.6f), Outcome::Hit);
        EXPECT_NE(player->WaitForStandingTarget(), nullptr);
    }
    // The miss that ends the round; returns with the frame in which it came.
    void EndRound() { ASSERT_EQ(player->Miss(), Outcome::Miss); }

    TestPlatform platform;
    rounds::Recorder recorder{platform};
    EventRecorder events;
    std::unique_ptr<GameHarness> game;
    std::unique_ptr<rounds::Player> player;
};

TEST(RoundsScreenshot, ARecordRoundSavesTheScreenAtTheEndOfItsLastFrame) {
    TempDir dir;
    const std::string path = dir.path() + "/new_record.jpg";
    dir.Write("new_record.jpg", "an older picture");
    ScreenshotRound round(dir.path(), 0);
    EXPECT_EQ(ReadFile(path).size(), std::string("an older picture").size());

    round.EndRound();
    // Written in the frame of the miss, after it was drawn.
    const auto stops = round.recorder.Of("stop");
    const auto files = round.recorder.Of("file");
    ASSERT_EQ(stops.size(), 1u);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].text, "new_record.jpg");
    EXPECT_EQ(files[0].elapsed, stops[0].elapsed);
    EXPECT_EQ(files[0].rendered, stops[0].rendered + 1) << "the picture is taken once the frame is drawn";
    const std::vector<std::uint8_t> bytes = ReadFile(path);
    const rounds::JpegInfo jpeg = rounds::ReadJpegMarkers(bytes);
    EXPECT_TRUE(jpeg.startsWithSoi);
    EXPECT_TRUE(jpeg.endsWithEoi);
    EXPECT_EQ(jpeg.width, engine::Screen::Of(round.game->scene()).width());
    EXPECT_EQ(jpeg.height, engine::Screen::Of(round.game->scene()).height());
    EXPECT_EQ(jpeg.width, 1080);
    EXPECT_EQ(jpeg.height, 1920);
    EXPECT_EQ(bytes, round.game->refs().levelController->bytes);
    // The panel that follows writes nothing more.
    round.game->Seconds(1.5f);
    EXPECT_EQ(round.recorder.Of("file").size(), 1u);
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(RoundsScreenshot, ARoundWithoutARecordSavesNothing) {
    TempDir dir;
    ScreenshotRound round(dir.path(), 50);
    round.EndRound();
    round.game->Seconds(1.5f);
    ASSERT_EQ(round.recorder.Of("stop").size(), 1u);
    EXPECT_TRUE(round.recorder.Of("file").empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/new_record.jpg"));
    EXPECT_TRUE(round.game->refs().levelController->bytes.empty());
}

TEST(RoundsScreenshot, AFolderThatCannotBeWrittenEndsOnlyTheScreenshot) {
    platform::ScopedLogCapture log;
    ScreenshotRound round("/nonexistent/tarvonix-screenshot", 0);
    round.EndRound();
    EXPECT_TRUE(round.recorder.Of("file").empty());
    const auto warnings = test_support::LinesAt(log, platform::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(
        warnings[0].starts_with("Cannot save the record screenshot /nonexistent/tarvonix-screenshot/new_record.jpg"))
        << warnings[0];
    round.game->Seconds(1.05f);
    EXPECT_TRUE(round.game->scene().FindByName("MainPanel")->activeSelf());
}

}  // namespace
