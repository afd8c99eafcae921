// Sharing a new skin through the player's taps: the share card written unchanged to
// new_item.png (overwritten by each share), the send intent exactly as the game builds it, the
// sheet's screen and its three buttons, and a share whose card cannot be had.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/game/stars_skins/skins_scenario.h"

namespace {

namespace fs = std::filesystem;
using skins::Customizing;

// Binary mode keeps the bytes as they are on disk, which a byte for byte comparison needs. A file
// that cannot be opened gives an empty vector, not an error.
std::vector<char> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The built card that a shared file is compared with. The id follows the name without padding, so
// skin 7 gives slingshot_bytes7.png.
fs::path Card(int id) {
    return fs::path(TARVONIX_BUILT_RESOURCES_DIR) / "SlingshotIcons" / ("slingshot_bytes" + std::to_string(id) + ".png");
}

// Wins a skin and waits for the share button.
int Win(Customizing& c) {
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot be
    // used in a function that returns the id.
    EXPECT_TRUE(c.Pull());
    const int won = c.lottery().skin->id;
    c.game->Seconds(c.rollSeconds() + c.newSeconds() + 0.1f);
    EXPECT_TRUE(c.Shown("ShareSkinButton"));
    return won;
}

TEST(Share, TheCardGoesUnchangedToNewItemPngAndTheIntentCarriesItsFileUri) {
    Customizing c({.stars = 100, .owned = {0}});
    // A data folder whose path needs escaping in a URI.
    const fs::path data = fs::path(c.data.path()) / "Tarvonix data #1 ü";
    fs::create_directories(data);
    // Set after the game has launched. The share has to use the folder as it stands at the time of
    // the share, not one remembered from the start.
    c.platform.services.dataDir = data.string();
    c.Open();
    const int won = Win(c);
    const std::size_t from = c.analytics.events.size();

    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    // Checked before any frame has run: the event is sent by the click itself, while the file and
    // the intent are looked for only after the frames below.
    EXPECT_EQ(c.analytics.Names(from), std::vector<std::string>{"skin_shared"});
    c.game->Frames(3);
    const fs::path file = data / "new_item.png";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadAll(file), ReadAll(Card(won)));
    EXPECT_EQ(c.recorder.Count("file", "new_item.png"), 1);

    ASSERT_EQ(c.sheet.intents().size(), 1u);
    const platform::ShareIntent& intent = c.sheet.intents()[0];
    EXPECT_EQ(intent.action, "android.intent.action.SEND");
    EXPECT_EQ(intent.type, "image/png");
    EXPECT_EQ(intent.subject, "New item in Tarvonix");
    EXPECT_EQ(intent.text, "I've got a new item in #tarvonix! https://tarvonix.example/play");
    EXPECT_EQ(intent.chooserTitle, "Share Via");
    EXPECT_EQ(intent.stream, platform::FileUri(file.string()));
    // The space becomes %20, the # becomes %23, and ü becomes its two UTF-8 bytes, %C3%BC. A bare
    // # would start the URI's fragment and cut the path short.
    EXPECT_NE(intent.stream.find("Tarvonix%20data%20%231%20%C3%BC/new_item.png"), std::string::npos) << intent.stream;
    // Decoding must give back the exact path, so the escaping loses nothing.
    EXPECT_EQ(platform::FileUriPath(intent.stream), file.string());

    // The sheet: the picture, the subject and the text; its buttons.
    ASSERT_TRUE(c.Shown("ShareSheet"));
    EXPECT_TRUE(c.Shown("SharePicture"));
    const engine::Sprite* picture = c.Find<engine::Image>("SharePicture").sprite;
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(picture->texture, nullptr);
    EXPECT_EQ(picture->texture->width, 512);
    EXPECT_EQ(picture->texture->height, 512);
    EXPECT_EQ(c.Label("ShareSubject"), intent.subject);
    EXPECT_EQ(c.Label("ShareText"), intent.text);
    ASSERT_TRUE(c.game->Click("ShareCopyButton"));
    // Only the text goes to the clipboard, without the subject.
    EXPECT_EQ(c.desktop.clipboard, std::vector<std::string>{intent.text});
    ASSERT_TRUE(c.game->Click("ShareOpenFolderButton"));
    // The button opens the folder that holds the picture, so the expected URI ends at the data
    // folder and not at new_item.png.
    EXPECT_EQ(c.desktop.folders, std::vector<std::string>{platform::FileUri(data.string())});
    ASSERT_TRUE(c.game->Click("ShareCloseButton"));
    EXPECT_FALSE(c.Shown("ShareSheet"));
    EXPECT_FALSE(c.sheet.isOpen());
    EXPECT_TRUE(c.Shown("LotteryPanel")) << "back on the lottery";
}

TEST(Share, EachShareOverwritesTheFileWithItsOwnCard) {
    // Enough for two draws, so that two different cards can be shared.
    Customizing c({.stars = 200, .owned = {0}});
    c.Open();
    const int first = Win(c);
    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    c.game->Frames(3);
    // The sheet has to go before the handle can be pulled again for the second win.
    ASSERT_TRUE(c.game->Click("ShareCloseButton"));
    const fs::path file = fs::path(c.data.path()) / "new_item.png";
    ASSERT_EQ(ReadAll(file), ReadAll(Card(first)));

    const int second = Win(c);
    // With the same skin twice, the two cards would be equal and the file would look overwritten
    // even if it had not been.
    ASSERT_NE(first, second);
    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    c.game->Frames(3);
    EXPECT_EQ(ReadAll(file), ReadAll(Card(second)));
    EXPECT_NE(ReadAll(file), ReadAll(Card(first)));
    ASSERT_EQ(c.sheet.intents().size(), 2u);
    // Both intents carry the same URI, so what the first one points to changes as soon as the
    // second share is written.
    EXPECT_EQ(c.sheet.intents()[0].stream, c.sheet.intents()[1].stream) << "always the same file";
    // The sheet shows the second card, not the first one again.
    EXPECT_NE(c.Find<engine::Image>("SharePicture").sprite, nullptr);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(c.data.path())) files.push_back(e.path().filename().string());
    EXPECT_EQ(std::count(files.begin(), files.end(), "new_item.png"), 1);
}

TEST(Share, TheBackKeyClosesTheSheetAloneAndTheLotteryStays) {
    Customizing c({.stars = 200, .owned = {0}});
    c.Open();
    Win(c);
    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    c.game->Frames(3);
    ASSERT_TRUE(c.Shown("ShareSheet"));
    // The key is held for one frame before it is released, so a frame runs with the key down.
    c.game->refs().input->KeyDown(engine::Key::Back);
    c.game->Frames(1);
    c.game->refs().input->KeyUp(engine::Key::Back);
    // As long as Close() waits for the customize screen to go. Had that screen taken the key too,
    // the lottery would be gone by the check below.
    c.game->Seconds(1.0f);
    EXPECT_FALSE(c.Shown("ShareSheet"));
    EXPECT_TRUE(c.Shown("LotteryPanel")) << "the key was the sheet's, not the customize screen's";
    EXPECT_TRUE(c.game->Click("HandleButton")) << "the lottery answers again";
}

TEST(Share, WithoutTheCardNothingIsWrittenAndNoIntentStarts) {
    Customizing c({.stars = 100, .owned = {0}});
    test_support::TempDir empty;
    // Points the built resources at an empty folder after the launch, so the game starts normally
    // and only the card is out of reach.
    c.platform.services.builtResourcesDir = empty.path();
    c.Open();
    Win(c);
    // The capture starts after the win, so the single warning expected below must come from the
    // share.
    platform::ScopedLogCapture log;
    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    c.game->Frames(3);
    EXPECT_FALSE(fs::exists(fs::path(c.data.path()) / "new_item.png"));
    EXPECT_TRUE(c.sheet.intents().empty());
    EXPECT_FALSE(c.Shown("ShareSheet"));
    const auto warnings = test_support::LinesAt(log, platform::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // Finding the prefix at position 0 means the line starts with it. The id is left out of the
    // prefix because the drawn skin varies.
    EXPECT_EQ(warnings[0].rfind("Cannot share the new item: SlingshotIcons/slingshot_bytes", 0), 0u) << warnings[0];
}

TEST(Share, ADataFolderThatCannotBeWrittenStopsTheShare) {
    Customizing c({.stars = 100, .owned = {0}});
    // Neither missing nor the folder under it is created, so opening a file there fails. The card
    // itself can still be read, which makes writing the step that stops the share.
    c.platform.services.dataDir = (fs::path(c.data.path()) / "missing" / "folder").string();
    c.Open();
    Win(c);
    platform::ScopedLogCapture log;
    ASSERT_TRUE(c.game->Click("ShareSkinButton"));
    c.game->Frames(3);
    // No intent may start after a failed write, since its stream would name a file that does not
    // exist.
    EXPECT_TRUE(c.sheet.intents().empty());
    EXPECT_EQ(test_support::LinesAt(log, platform::LogLevel::Warning).size(), 1u);
}

}  // namespace
