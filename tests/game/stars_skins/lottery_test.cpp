// The skin lottery through the player's taps: a paid pull and its reveal, the price at its edge,
// pulls while a draw runs, the analytics of the first and the last win, the notice once every skin
// is owned, draws that never give an owned skin, and a screen closed mid-draw.
#include <gtest/gtest.h>

#include <set>

#include "engine/animation/animator.h"
#include "game/foundation/hash_ids.h"
#include "tests/game/stars_skins/skins_scenario.h"

namespace {

using skins::AllBut;
using skins::Customizing;
using test_support::PrefRecorder;

// Reads the saved preference instead of the manager's memory, so a win that was never persisted is
// noticed. Text that does not decode gives an empty vector, which then fails the size check.
std::vector<int> Stored(const Customizing& c) {
    auto decoded = game::DecodeIntArray(c.platform.prefs.GetString("skins_id_aray"));
    return decoded.values.value_or(std::vector<int>{});
}

TEST(Lottery, APullWith250StarsStoresTheWinAtOnceAndRevealsItAfterTheRoll) {
    // AllBut leaves 13 of the 16 skins owned, so the draw can give only 4, 9 or 13. The test
    // accepts whichever comes up and follows that id from here on.
    Customizing c({.stars = 250, .owned = AllBut({4, 9, 13})});
    c.Open();
    ASSERT_TRUE(c.Shown("LotteryPanel")) << "250 stars and skins left: the lottery opens";
    EXPECT_EQ(c.Label("LotteryStarsText"), "250");
    EXPECT_FALSE(c.Shown("ShareSkinButton"));
    // Created after the launch and the opening, so that only the writes made by the pull are
    // counted.
    PrefRecorder prefs(c.platform.prefs);

    ASSERT_TRUE(c.Pull());
    EXPECT_EQ(c.stars(), 150);
    EXPECT_EQ(c.platform.prefs.GetInt("stars_count"), 150);
    EXPECT_EQ(c.Label("LotteryStarsText"), "150");
    const game::Customize& lottery = c.lottery();
    ASSERT_TRUE(lottery.skin.has_value());
    const int won = lottery.skin->id;
    EXPECT_TRUE(won == 4 || won == 9 || won == 13) << won;
    // Stored before the spin has shown anything.
    EXPECT_TRUE(c.gm().HasSkin(won));
    // The 13 skins owned at the launch plus the win make 14, the same number of ids as the saved
    // array must hold.
    EXPECT_EQ(c.platform.prefs.GetInt("skins_count"), 14);
    std::vector<int> stored = Stored(c);
    EXPECT_EQ(stored.size(), 14u);
    EXPECT_NE(std::find(stored.begin(), stored.end(), won), stored.end());
    // One write for each key: the count and the id array are saved once for the win, with no
    // second save at the pull.
    EXPECT_EQ(prefs.Writes("skins_count"), 1);
    EXPECT_EQ(prefs.Writes("skins_id_aray"), 1);
    // Three skins were left before the pull. The won one leaves the list at the pull, not at the
    // reveal, so two remain while the reel still runs.
    EXPECT_EQ(lottery.availableSkins.size(), 2u);
    for (const game::SlingshotSkin& s : lottery.availableSkins) EXPECT_NE(s.id, won);
    EXPECT_EQ(c.recorder.Count("sound", "PlaySpinSound"), 1);

    // The spin: the window is empty until the roll sound has played.
    EXPECT_FALSE(c.Shown("SlingshotIcon"));
    EXPECT_TRUE(lottery.screenAnim->enabled());
    EXPECT_TRUE(lottery.lightsAnim->enabled());
    // Stops 0.05 s short of the roll sound's end. The 0.1 s step further down crosses it, which
    // pins the reveal to within 0.05 s on either side.
    c.game->Seconds(c.rollSeconds() - 0.05f);
    EXPECT_FALSE(c.Shown("SlingshotIcon"));
    EXPECT_FALSE(c.Shown("NewText"));
    c.game->Seconds(0.1f);
    EXPECT_TRUE(c.Shown("SlingshotIcon"));
    // The icon list is indexed by skin id, so the sprite shown must be the entry at the id stored
    // when the handle was pulled.
    EXPECT_EQ(c.Find<engine::Image>("SlingshotIcon").sprite, lottery.allIcons[static_cast<std::size_t>(won)]);
    EXPECT_TRUE(c.Shown("NewText"));
    EXPECT_FALSE(lottery.screenAnim->enabled());
    EXPECT_FALSE(lottery.lightsAnim->enabled());
    EXPECT_EQ(c.Find<engine::Image>("LotteryLamps").sprite, lottery.lampsFull);
    EXPECT_EQ(c.Find<engine::Image>("LotteryScreen").sprite, lottery.emptyScreen);
    EXPECT_EQ(c.recorder.Count("sound", "PlayNewItemSound"), 1);
    EXPECT_FALSE(c.Shown("ShareSkinButton"));

    // The label stays its clip's length; then the share button.
    c.game->Seconds(c.newSeconds() + 0.05f);
    EXPECT_FALSE(c.Shown("NewText"));
    EXPECT_TRUE(c.Shown("ShareSkinButton"));
    // The flag covers the spin and the label together. It falls only once the label has gone, and
    // from then on a pull can draw again.
    EXPECT_FALSE(lottery.rolling);
    EXPECT_EQ(c.gm().currSkinID, 0) << "a win does not change the current skin";
}

// The first pull takes 100 in both cases, so the launch amount decides what the second pull finds:
// 200 leaves exactly 100 and 199 leaves 99.
struct PriceCase {
    int stars;         // at the launch
    bool secondDraws;  // the second pull, with 100 fewer
    int after;         // stars at the end
};

class LotteryPrice : public ::testing::TestWithParam<PriceCase> {};

// A draw, then a second pull at exactly 100 or at 99 stars.
TEST_P(LotteryPrice, APullCostsExactly100OrNothing) {
    const PriceCase& p = GetParam();
    Customizing c({.stars = p.stars, .owned = {0, 1}});
    c.Open();
    ASSERT_TRUE(c.Shown("LotteryPanel"));
    ASSERT_TRUE(c.Pull());
    // Waits out the spin and the label with 0.1 s to spare. A pull made while the lottery is still
    // rolling costs nothing either, so without this wait a refusal over the price could not be
    // told from one over timing.
    c.game->Seconds(c.rollSeconds() + c.newSeconds() + 0.1f);
    ASSERT_EQ(c.stars(), p.stars - 100);
    ASSERT_FALSE(c.lottery().rolling);

    PrefRecorder prefs(c.platform.prefs);
    // True means only that the handle took the tap, which it does with 99 stars as well. Whether a
    // draw followed has to be read from the stars, the writes and the rolling flag.
    ASSERT_TRUE(c.Pull());
    EXPECT_EQ(c.stars(), p.after);
    EXPECT_EQ(c.platform.prefs.GetInt("stars_count"), p.after);
    // A refused pull must not even write the unchanged total back, hence zero writes and not one.
    EXPECT_EQ(prefs.Writes("stars_count"), p.secondDraws ? 1 : 0);
    EXPECT_EQ(prefs.Writes("skins_id_aray"), p.secondDraws ? 1 : 0);
    // Two skins at the launch and one from the first pull make 3; a second draw makes 4.
    EXPECT_EQ(c.gm().skinsIdDictionary.size(), p.secondDraws ? 4u : 3u);
    EXPECT_EQ(c.lottery().rolling, p.secondDraws);
    EXPECT_EQ(c.Label("LotteryStarsText"), std::to_string(p.after));
    EXPECT_FALSE(c.Shown("NoMorePanel")) << "skins are left: no notice";
    EXPECT_EQ(c.recorder.Count("sound", "PlaySpinSound"), p.secondDraws ? 2 : 1);
}

// 200 - 100 - 100 = 0 is the lowest balance that still pays twice. With 199 the second pull finds
// 99, is refused, and the 99 stay.
INSTANTIATE_TEST_SUITE_P(Edges, LotteryPrice, ::testing::Values(PriceCase{200, true, 0}, PriceCase{199, false, 99}));

TEST(Lottery, With99StarsTheCustomizeScreenOpensOnTheCollection) {
    // One star short of the price with 14 skins still to win, so it is the stars and not the lack
    // of skins that picks the collection.
    Customizing c({.stars = 99, .owned = {0, 1}});
    c.Open();
    EXPECT_TRUE(c.Shown("CustomizePanel"));
    EXPECT_FALSE(c.Shown("LotteryPanel"));
    // Unlike a refused pull on the open lottery, which still returns true, the click itself fails
    // here because the lottery panel is not shown.
    EXPECT_FALSE(c.Pull()) << "no handle to pull";
    EXPECT_EQ(c.stars(), 99);
}

TEST(Lottery, PullsDuringTheSpinAndWhileTheLabelShowsCostNothing) {
    Customizing c({.stars = 500, .owned = {0}});
    c.Open();
    ASSERT_TRUE(c.Pull());
    const int won = c.lottery().skin->id;
    c.game->Seconds(0.5f);
    EXPECT_TRUE(c.Pull()) << "the handle takes the tap";
    // Together with the 0.5 s above, this lands 0.5 s past the reveal, while the label is still
    // up. The pull that follows therefore tests the label's part of the wait and not the spin's.
    c.game->Seconds(c.rollSeconds());
    ASSERT_TRUE(c.Shown("NewText"));
    EXPECT_TRUE(c.Pull());
    // Three taps so far and one payment: 500 - 100 = 400.
    EXPECT_EQ(c.stars(), 400);
    EXPECT_EQ(c.gm().skinsIdDictionary.size(), 2u);
    EXPECT_EQ(c.lottery().skin->id, won);
    EXPECT_EQ(c.recorder.Count("sound", "PlaySpinSound"), 1);

    // Once the label has gone the next pull is a draw again.
    c.game->Seconds(c.newSeconds());
    // The clock now stands 0.5 s past the end of the label, so the lottery must be free again.
    ASSERT_FALSE(c.lottery().rolling);
    ASSERT_TRUE(c.Pull());
    EXPECT_EQ(c.stars(), 300);
    EXPECT_EQ(c.gm().skinsIdDictionary.size(), 3u);
}

TEST(Lottery, TheFirstWinAndTheLastWinSendTheirEvents) {
    {
        Customizing c({.stars = 100, .owned = {0}});
        c.Open();
        // Marks where the log stands once the screen is open, so events from the launch and the
        // opening stay out of the comparison.
        const std::size_t from = c.analytics.events.size();
        ASSERT_TRUE(c.Pull());
        EXPECT_EQ(c.analytics.Names(from), (std::vector<std::string>{"new_skin", "1_skins"}));
        ASSERT_FALSE(c.analytics.events.empty());
        // The parameter counts the skin owned from the start as well: 1 + 1 = 2, although the
        // event beside it is named 1_skins.
        EXPECT_EQ(c.analytics.events[from].params, (std::vector<std::pair<std::string, int>>{{"skins_count", 2}}));
    }
    {
        // With a single skin left the result is known beforehand. The win raises the count from 15
        // to 16, and no_skins takes the place of the event sent for a first win.
        Customizing c({.stars = 100, .owned = AllBut({7})});
        c.Open();
        const std::size_t from = c.analytics.events.size();
        ASSERT_TRUE(c.Pull());
        EXPECT_EQ(c.lottery().skin->id, 7);
        EXPECT_EQ(c.analytics.Names(from), (std::vector<std::string>{"new_skin", "no_skins"}));
        EXPECT_EQ(c.analytics.events[from].params, (std::vector<std::pair<std::string, int>>{{"skins_count", 16}}));
        EXPECT_FALSE(c.lottery().HasAvailableSkins());
    }
}

// Counts each time the notice comes up.
class Shows : public engine::Component {
public:
    int shown = 0;
    // Counts activations, because a visibility check alone cannot tell a notice that stayed up
    // from one that was hidden and shown again.
    void OnEnable() override { ++shown; }
};

TEST(Lottery, WithEverySkinOwnedAPullShowsTheNoticeOnceWhileItIsUp) {
    // The first pull takes the last skin and leaves 300 - 100 = 200 stars. Later pulls could
    // therefore pay, and only the lack of skins stops them.
    Customizing c({.stars = 300, .owned = AllBut({11})});
    c.Open();
    ASSERT_TRUE(c.Pull());
    c.game->Seconds(c.rollSeconds() + c.newSeconds() + 0.1f);
    ASSERT_FALSE(c.lottery().rolling);
    // Attached before the notice has come up, so the count starts at zero and the first showing
    // makes it 1.
    Shows& notice = c.Object("NoMorePanel")->AddComponent<Shows>();

    ASSERT_TRUE(c.Pull());
    EXPECT_TRUE(c.Shown("NoMorePanel"));
    EXPECT_EQ(notice.shown, 1);
    ASSERT_TRUE(c.Pull());
    EXPECT_EQ(notice.shown, 1) << "still up: not shown again";
    EXPECT_EQ(c.stars(), 200) << "the pulls cost nothing";
    EXPECT_EQ(c.gm().skinsIdDictionary.size(), 16u);

    // It hides itself after its clip; a later pull shows it again.
    c.game->Seconds(3.0f);
    ASSERT_FALSE(c.Shown("NoMorePanel"));
    ASSERT_TRUE(c.Pull());
    EXPECT_EQ(notice.shown, 2);
}

TEST(Lottery, DrawsNeverGiveAnOwnedSkinNorTheSameTwice) {
    // Every skin but the first won one by one: fifteen draws, each a skin not owned before.
    Customizing c({.stars = 1500, .owned = {0}});
    c.Open();
    std::set<int> won;
    // Fifteen draws at 100 stars each use up the 1500 exactly, so a draw charged twice or not
    // charged would show in the final balance.
    for (int draw = 0; draw < skins::kSkins - 1; ++draw) {
        // The copy has to be taken before the pull. The win is stored at once, so afterwards every
        // drawn id would be found among the owned ones.
        const std::vector<int> before = c.gm().PopulateIDarray();
        ASSERT_TRUE(c.Pull());
        const int id = c.lottery().skin->id;
        EXPECT_EQ(std::find(before.begin(), before.end(), id), before.end()) << "skin " << id << " was owned";
        EXPECT_TRUE(won.insert(id).second) << "skin " << id << " twice";
        // Each draw must end before the next pull. An ignored pull would leave the previous skin
        // in place, and the loop would report it as a repeat.
        c.game->Seconds(c.rollSeconds() + c.newSeconds() + 0.1f);
    }
    EXPECT_EQ(won.size(), 15u);
    EXPECT_EQ(c.stars(), 0);
    EXPECT_EQ(c.gm().PopulateIDarray().size(), 16u);
}

TEST(Lottery, ClosedMidDrawItKeepsTheWinAndTakesPullsWhenOpenedAgain) {
    Customizing c({.stars = 300, .owned = {0}});
    c.Open();
    ASSERT_TRUE(c.Pull());
    const int won = c.lottery().skin->id;
    // Well inside the roll, so the screen closes with the win stored but not yet revealed.
    c.game->Seconds(0.3f);
    c.Close();
    EXPECT_FALSE(c.Shown("LotteryPanel"));
    EXPECT_TRUE(c.gm().HasSkin(won));
    EXPECT_EQ(c.stars(), 200);

    c.Open();
    ASSERT_TRUE(c.Shown("LotteryPanel"));
    // Nothing of the interrupted draw may remain on the screen: no label, no icon and no running
    // animation.
    EXPECT_FALSE(c.Shown("NewText"));
    EXPECT_FALSE(c.Shown("SlingshotIcon"));
    EXPECT_FALSE(c.lottery().screenAnim->enabled());
    ASSERT_TRUE(c.Pull());
    // The fall from 200 to 100 is what proves the draw started. The click alone would also return
    // true if the lottery still thought it was rolling.
    EXPECT_EQ(c.stars(), 100);
    EXPECT_EQ(c.gm().skinsIdDictionary.size(), 3u);
    // And this draw plays to its end.
    c.game->Seconds(c.rollSeconds() + 0.05f);
    EXPECT_TRUE(c.Shown("SlingshotIcon"));
    EXPECT_TRUE(c.Shown("NewText"));
}

}  // namespace

namespace {

// The spin's frames and the collection's are steady frames: they make nothing on the heap.
TEST(Lottery, TheSpinAndTheOpenCollectionAllocateNothingFrameByFrame) {
    Customizing c({.stars = 100, .owned = {0, 1, 2}});
    c.Open();
    ASSERT_TRUE(c.Pull());
    // Two frames let the one-off work of starting the draw pass before the counter is reset.
    c.game->Frames(2);
    c.game->ResetTickAllocations();
    // Ends 0.2 s before the roll does, so the reveal stays outside the measured stretch.
    c.game->Seconds(c.rollSeconds() - 0.2f);
    EXPECT_EQ(c.game->tickAllocations(), 0u) << "while the reel runs";
    c.game->Seconds(c.newSeconds() + 0.4f);
    ASSERT_TRUE(c.game->Click("ToCollectionButton"));
    // Gives the collection a second to open, so that only its steady frames are counted in the two
    // seconds that follow.
    c.game->Seconds(1.0f);
    c.game->ResetTickAllocations();
    c.game->Seconds(2.0f);
    EXPECT_EQ(c.game->tickAllocations(), 0u) << "while the collection is up";
}

}  // namespace
