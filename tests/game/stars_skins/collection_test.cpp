// The skins collection through the player's taps: one cell per owned skin with the current one
// selected, taps on the selected cell and on another one, the cell a win adds, the slingshot
// taking the chosen skin when the screen closes, and the selection after a cloud load.
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/core/name_ids.h"
#include "engine/render/line_renderer.h"
#include "engine/render/material.h"
#include "game/scene/scene_values.h"
#include "game/services/save_game_data.h"
#include "platform/games_service/scripted_games_service.h"
#include "tests/game/stars_skins/skins_scenario.h"

namespace {

using skins::Customizing;
using test_support::PrefRecorder;

// Reads the texture from the material that is drawn, so it follows what the player sees. With no
// renderer or no texture it returns an empty string, which matches none of the expected paths.
std::string FramePath(const Customizing& c) {
    const auto* frame = c.Object("Slingshot")->GetComponent<engine::MeshRenderer>();
    const engine::Texture* t = frame ? frame->drawnMaterial().mainTexture : nullptr;
    return t ? t->path : "";
}

// Looks at the left band only, through its shared material.
glm::vec4 RubberColor(const Customizing& c) {
    const auto* band = c.Object("LeftRubber")->GetComponent<engine::LineRenderer>();
    return band->sharedMaterial->GetColor(engine::PropertyId("_Color"));
}

// Returns null unless there is exactly one cursor and it has a parent. Comparing the result with
// an existing cell therefore also checks that no second cursor was left behind.
engine::GameObject* CursorParent(const Customizing& c) {
    const auto cursors = c.Cursors();
    if (cursors.size() != 1 || !cursors[0]->transform().parent()) return nullptr;
    return &cursors[0]->transform().parent()->gameObject();
}

TEST(Collection, AFreshProfileShowsOneCellSelectedWithTheCheckMarkAndTheCursor) {
    Customizing c({.stars = 0, .owned = {0}});
    c.Open();
    ASSERT_TRUE(c.Shown("CustomizePanel"));
    EXPECT_FALSE(c.Shown("LotteryPanel"));
    EXPECT_EQ(c.CellIds(), std::vector<int>{0});
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{0});
    EXPECT_TRUE(c.Shown("SkinItem0"));
    const game::SkinItem& cell = c.Find<game::SkinItem>("SkinItem0");
    // Asks for the whole hierarchy and not only the mark's own flag, so the panel and the cell
    // above it must be active too.
    EXPECT_TRUE(cell.checkMark->activeInHierarchy());
    EXPECT_EQ(cell.frame->sprite, cell.selectedFrame);
    EXPECT_EQ(CursorParent(c), c.Object("SkinItem0"));
}

TEST(Collection, TappingTheSelectedCellDoesNothing) {
    Customizing c({.stars = 0, .owned = {0, 3, 5}, .current = 3});
    c.Open();
    EXPECT_EQ(c.CellIds(), (std::vector<int>{0, 3, 5}));
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{3});
    // The recorder and the report index are taken after the screen has opened, so that only what
    // the tap itself causes is counted.
    PrefRecorder prefs(c.platform.prefs);
    const std::size_t from = c.recorder.reports.size();
    // The click still reports that it reached the cell. The checks below show that the cell then
    // makes no sound, writes no preference and keeps the selection.
    EXPECT_TRUE(c.game->Click("SkinItem3"));
    EXPECT_EQ(c.recorder.Count("sound", "PlaySelectSound", from), 0);
    EXPECT_EQ(prefs.Writes("current_skin"), 0);
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{3});
    EXPECT_EQ(CursorParent(c), c.Object("SkinItem3"));
}

TEST(Collection, TappingAnotherCellMovesTheSelectionAtOnceAndTheSlingshotFollowsOnClosing) {
    Customizing c({.stars = 0, .owned = {0, 3, 5}});
    c.game->Seconds(0.5f);
    ASSERT_EQ(FramePath(c), "art/slingshot/skin0_frame.svg");
    // Kept to compare with twice: the colour must stay equal while the screen is open and differ
    // after it closes.
    const glm::vec4 rubber0 = RubberColor(c);
    c.Open();
    PrefRecorder prefs(c.platform.prefs);
    const std::size_t from = c.recorder.reports.size();

    ASSERT_TRUE(c.game->Click("SkinItem5"));
    // The test lets no time pass between the click and these checks, so the selection, the cursor
    // and the saved preference must not wait for an animation or for the closing.
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{5});
    const game::SkinItem& old = c.Find<game::SkinItem>("SkinItem0");
    EXPECT_FALSE(old.checkMark->activeSelf());
    EXPECT_EQ(old.frame->sprite, old.unselectedFrame);
    EXPECT_TRUE(c.Find<game::SkinItem>("SkinItem5").checkMark->activeSelf());
    EXPECT_EQ(CursorParent(c), c.Object("SkinItem5"));
    EXPECT_EQ(c.recorder.Count("sound", "PlaySelectSound", from), 1);
    EXPECT_EQ(prefs.Writes("current_skin"), 1);
    EXPECT_EQ(c.platform.prefs.GetInt("current_skin"), 5);
    // The new cell pops.
    const auto& pop = *c.Find<game::SkinItem>("SkinItem5").anim;
    // Compares the hash of the state playing on layer 0, as the animator reports states by hash
    // and not by name.
    EXPECT_EQ(pop.GetCurrentAnimatorStateInfo(0).shortNameHash, engine::AnimationHash("SkinItem"));

    // The slingshot keeps its look while the screen is open.
    c.game->Seconds(0.5f);
    EXPECT_EQ(FramePath(c), "art/slingshot/skin0_frame.svg");
    EXPECT_EQ(RubberColor(c), rubber0);
    c.Close();
    EXPECT_EQ(FramePath(c), "art/skins/05_gold/frame.svg");
    // The colour list is indexed by skin id. The check after this one is needed as well, since
    // equal colours for skins 0 and 5 would hide a band that never changed.
    EXPECT_EQ(c.Find<game::Skinner>("Skinner").rubberColors[5], RubberColor(c));
    EXPECT_NE(RubberColor(c), rubber0);
}

TEST(Collection, AWinAddsItsCellAtTheEndUnselected) {
    Customizing c({.stars = 100, .owned = {0, 2, 8}, .current = 2});
    c.Open();
    ASSERT_TRUE(c.Pull());
    // The test does not fix which skin is won, so it reads the id from the lottery and builds the
    // expected list and the cell's name from it.
    const int won = c.lottery().skin->id;
    EXPECT_EQ(c.CellIds(), (std::vector<int>{0, 2, 8, won})) << "the cell is there before the reveal";
    // Waits for the roll and the reveal of a new skin, plus a small margin, before it taps the
    // button that leads to the collection.
    c.game->Seconds(c.rollSeconds() + c.newSeconds() + 0.1f);
    ASSERT_TRUE(c.game->Click("ToCollectionButton"));
    c.game->Seconds(0.5f);
    ASSERT_TRUE(c.Shown("CustomizePanel"));
    EXPECT_EQ(c.CellIds(), (std::vector<int>{0, 2, 8, won}));
    // Winning a skin does not put it on: the current skin is still 2.
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{2});
    EXPECT_TRUE(c.Object("SkinItem" + std::to_string(won)) != nullptr);
    EXPECT_EQ(c.Cursors().size(), 1u);

    // Opening it again makes no more cells.
    c.Close();
    c.Open();
    EXPECT_EQ(c.CellIds(), (std::vector<int>{0, 2, 8, won}));
}

// The owned ids and the current skin go into the saved game, and tapped is the cell touched after
// the load. The name becomes the suffix of the test's name.
struct CloudCase {
    const char* name;
    std::vector<int> cloudOwned;
    int cloudCurrent;
    int tapped;
};

class CollectionAfterCloudLoad : public ::testing::TestWithParam<CloudCase> {};

// The cloud's current skin may have a cell already (then none shows selected) or get a new one
// (then that one is); either way a later tap leaves the tapped cell the only one selected.
TEST_P(CollectionAfterCloudLoad, ALaterTapLeavesExactlyOneCellSelected) {
    const CloudCase& k = GetParam();
    // The device starts with skin 9 current, which differs from the current skin in each of the
    // cloud cases, so the load has to change it.
    Customizing c({.stars = 0, .owned = {0, 2, 9}, .current = 9}, true);
    platform::ScriptedGamesService* games = c.games.get();
    game::GameManager& gm = c.gm();
    // The service is configured, activated and signed in before InitSaveSystem runs, and the saved
    // game is stored before the player asks for it.
    games->Configure({.enableSavedGames = true, .debugLog = true});
    games->Activate();
    games->signedIn = true;
    gm.GPActivated = true;
    gm.InitSaveSystem();
    games->PutSavedGame("Tarvonix_Saved_Game",
                       game::SaveGameData::ToByteArray(game::SaveGameData(1, 1, 1, 1, 0, static_cast<int>(k.cloudOwned.size()),
                                                                          k.cloudOwned, k.cloudCurrent, 1, 1)));
    // The cells are made at the start-up, when the profile was the device's.
    ASSERT_EQ(c.CellIds(), (std::vector<int>{0, 2, 9}));

    // The player loads the cloud's progress from the settings.
    ASSERT_TRUE(c.game->Click("ConfigButton"));
    c.game->Seconds(0.6f);
    ASSERT_TRUE(c.game->Click("CloudLoadButton"));
    c.game->Seconds(1.0f);
    // These two checks make sure that the load really happened. Without them the test could go on
    // with the device's own profile and prove nothing about the cloud.
    ASSERT_TRUE(gm.gameFromCoudLoaded);
    ASSERT_EQ(gm.currSkinID, k.cloudCurrent);
    ASSERT_TRUE(c.game->Click("SettingsCloseButton"));
    c.game->Seconds(1.0f);

    c.Open();
    ASSERT_TRUE(c.Shown("CustomizePanel"));
    // At most one, not exactly one: a cloud skin that already had a cell leaves none selected,
    // while a new cell is selected when it is made.
    EXPECT_LE(c.SelectedIds().size(), 1u);
    EXPECT_LE(c.Cursors().size(), 1u);
    ASSERT_TRUE(c.game->Click("SkinItem" + std::to_string(k.tapped)));
    c.game->Frames(2);
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{k.tapped});
    EXPECT_EQ(c.Cursors().size(), 1u);
    EXPECT_EQ(CursorParent(c), c.Object("SkinItem" + std::to_string(k.tapped)));
    EXPECT_EQ(gm.currSkinID, k.tapped);
}

// The device owns 0, 2 and 9. Skin 2 therefore has a cell before the load, while 5 gets one
// afterwards. The last case taps the new cell that is already selected, where the tap must leave
// its mark and the cursor in place.
INSTANTIATE_TEST_SUITE_P(Cases, CollectionAfterCloudLoad,
                         ::testing::Values(CloudCase{"CurrentHasACell", {0, 2, 9}, 2, 0},
                                           CloudCase{"CurrentIsNew", {0, 2, 5, 9}, 5, 9},
                                           CloudCase{"NewCurrentTappedAgain", {0, 2, 5, 9}, 5, 5}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

namespace {

// Sixteen cells are more rows than the view shows: a drag brings the last ones up, and the panel
// opens at the top again.
TEST(Collection, ADragReachesTheLastRowsAndTheNextOpeningIsAtTheTop) {
    Customizing c({.stars = 0, .owned = skins::AllBut({})});
    c.Open();
    ASSERT_EQ(c.CellIds().size(), 16u);
    // A click fails when the cell lies outside the visible part of the view. The same click
    // succeeds after the drag, which proves that the rows moved.
    EXPECT_FALSE(c.game->Click("SkinItem15")) << "below the view: not reached";
    auto& view = c.Find<engine::ScrollRect>("SkinsView");
    // Here 0 is the top of the list and 1 its end.
    EXPECT_FLOAT_EQ(view.normalizedPosition().y, 0.0f);

    engine::InputSystem& input = *c.game->refs().input;
    const glm::vec2 from = view.rectTransform()->ScreenCenter();
    input.PointerDown(0, from);
    c.game->Frames(1);
    // Ten steps of 80 with a frame after each, so that the view sees a drag and not a single jump.
    // The last step reaches 800, the point where the pointer is then released.
    for (int i = 1; i <= 10; ++i) {
        input.PointerMove(0, from + glm::vec2(0.0f, 80.0f * static_cast<float>(i)));
        c.game->Frames(1);
    }
    input.PointerUp(0, from + glm::vec2(0.0f, 800.0f));
    c.game->Frames(1);
    EXPECT_FLOAT_EQ(view.normalizedPosition().y, 1.0f) << "dragged to the end";
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{0}) << "a drag is not a tap";

    ASSERT_TRUE(c.game->Click("SkinItem15"));
    EXPECT_EQ(c.SelectedIds(), std::vector<int>{15});
    c.Close();
    c.Open();
    // The same view object is read again after closing and opening, so the position must have been
    // set back. The click on a cell near the top confirms it.
    EXPECT_FLOAT_EQ(view.normalizedPosition().y, 0.0f);
    EXPECT_TRUE(c.game->Click("SkinItem1"));
}

}  // namespace
