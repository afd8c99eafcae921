// The main panel as it comes back after a round: its captions after a record and after a round
// without one, and the counter of showings that paces the interstitial ads.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/services/messages.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Messages;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

struct Menu {
    Menu() { game.Frames(3); }
    const engine::Text& Label(const char* name) { return *game.scene().FindByName(name)->GetComponent<engine::Text>(); }
    bool Shown(const char* name) { return game.scene().FindByName(name)->activeSelf(); }
    const std::string& Text(int id) const { return game.refs().gameManager->GetI18NString(id); }
    // Plays an endless round of `plainHits` hits and the miss that ends it, until the panel is up.
    void Round(int plainHits) {
        game.Play();
        for (int i = 0; i < plainHits; ++i) ASSERT_EQ(player.ShootStanding(0.6f), Outcome::Hit);
        ASSERT_NE(player.WaitForStandingTarget(), nullptr);
        ASSERT_EQ(player.Miss(), Outcome::Miss);
        game.Seconds(1.05f);
        ASSERT_TRUE(Shown("MainPanel"));
        // The player reads the panel before playing on, long enough for the last stone's
        // three seconds to run out: a stone taken again sooner would vanish with them.
        game.Seconds(2.0f);
    }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

TEST(MenusPanel, CaptionsAfterARecordAndAfterARoundWithout) {
    Menu menu;
    ASSERT_FALSE(menu.Text(Messages::NEW_REC).empty());
    menu.Round(2);  // the mode's best was 0
    EXPECT_EQ(menu.Label("BestScoreCaption").text(), "");
    EXPECT_FALSE(menu.Shown("BestScoreText"));
    EXPECT_EQ(menu.Label("LastScoreCaption").text(), menu.Text(Messages::NEW_REC));
    EXPECT_EQ(menu.Label("LastScoreText").text(), "2");
    EXPECT_EQ(menu.Label("HighScoreEndless").text(), "2");

    menu.Round(1);
    EXPECT_EQ(menu.Label("BestScoreCaption").text(), menu.Text(Messages::BEST_SCORE));
    EXPECT_TRUE(menu.Shown("BestScoreText"));
    EXPECT_EQ(menu.Label("BestScoreText").text(), "2");
    EXPECT_EQ(menu.Label("LastScoreCaption").text(), menu.Text(Messages::LAST_SCORE));
    EXPECT_EQ(menu.Label("LastScoreText").text(), "1");
}

TEST(MenusPanel, EveryFifthShowingStartsTheInterstitialCountOver) {
    Menu menu;
    const game::MenuController& controller = *menu.game.refs().menuController;
    EXPECT_EQ(controller.games, 1) << "the first panel of a launch counts";
    for (int expected : {2, 3, 4, 0}) {
        menu.Round(0);
        EXPECT_EQ(controller.games, expected);
    }
    // Every showing after a round of no points, and the first one (no last score yet), send
    // "score_0".
    EXPECT_EQ(menu.recorder.Count("analytics", "score_0"), 5);
}

}  // namespace
