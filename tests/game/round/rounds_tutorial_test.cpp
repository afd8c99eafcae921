// The first launch's tutorial as a new player plays it: one stone, a motionless target in the
// middle, misses that cost nothing, a second target a second after the first hit, and the end of
// the tutorial on the second hit, which is scored and turns the play into an endless round.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "game/targets/target_spawner.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

TEST(RoundsTutorial, TwoHitsOnMotionlessTargetsLeadIntoAnEndlessRound) {
    TestPlatform platform;  // a fresh data store: the very first launch
    rounds::Recorder recorder(platform);
    GameHarness game(platform, true);
    EventRecorder events;
    rounds::Player player(game, events);
    const game::GameSceneRefs& refs = game.refs();
    auto shown = [&](const char* name) { return game.scene().FindByName(name)->activeSelf(); };
    game.Frames(2);

    ASSERT_TRUE(refs.gameManager->firstStart);
    EXPECT_TRUE(shown("WelcomePanel"));
    EXPECT_FALSE(shown("MainPanel"));
    EXPECT_FALSE(shown("PauseButton"));
    EXPECT_FALSE(shown("ScoreText"));
    EXPECT_FALSE(shown("StarsPanel"));
    EXPECT_EQ(refs.menuController->windowState, game::MenuController::WindowState::GAME);
    EXPECT_EQ(refs.stoneManager->stonesCount, 1);
    // A motionless target stands in the middle of the field at once.
    const auto first = recorder.Of("target");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, "stable");
    EXPECT_EQ(first[0].from, glm::vec2(refs.spawner->midX, refs.spawner->midY));
    ASSERT_NE(player.Target(), nullptr);

    // Misses cost no stone and end nothing.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(player.Miss(), Outcome::Miss);
        EXPECT_EQ(refs.stoneManager->stonesCount, 1);
    }
    EXPECT_TRUE(recorder.Of("stop").empty());

    // The first hit is scored; the next motionless target comes one second later.
    std::size_t mark = recorder.Mark();
    ASSERT_EQ(player.ShootStanding(0.6f), Outcome::Hit);
    const double firstHitAt = recorder.First("popup", {}, mark)->time;
    EXPECT_EQ(refs.scoreManager->score, 1);
    EXPECT_EQ(recorder.Count("popup", "+1", mark), 1);
    game.Seconds(0.9f);
    EXPECT_EQ(player.Target(), nullptr);
    game.Seconds(0.2f);
    const auto second = recorder.Of("target", mark);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].text, "stable");
    EXPECT_NEAR(second[0].time - firstHitAt, 1.0, kFrame);
    EXPECT_TRUE(shown("WelcomePanel"));
    EXPECT_TRUE(recorder.Of("spawning").empty());

    // The second hit ends the tutorial, is scored like any other and starts the spawner.
    mark = recorder.Mark();
    ASSERT_EQ(player.ShootStanding(0.0f), Outcome::Centre);
    EXPECT_FALSE(refs.gameManager->firstStart);
    EXPECT_EQ(refs.scoreManager->score, 3);
    EXPECT_EQ(recorder.Count("popup", "+2", mark), 1);
    EXPECT_FALSE(shown("WelcomePanel"));
    EXPECT_TRUE(shown("PauseButton"));
    EXPECT_TRUE(shown("ScoreText"));
    EXPECT_TRUE(shown("StarsPanel"));
    const auto spawning = recorder.Of("spawning", mark);
    ASSERT_EQ(spawning.size(), 1u);
    EXPECT_EQ(spawning[0].value, 1);
    game.Seconds(0.6f);
    const auto next = recorder.Of("target", mark);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_NE(next[0].text, "stable");

    // From here it is an endless round: the miss that leaves no stone ends it.
    ASSERT_EQ(player.ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(refs.scoreManager->score, 4);
    mark = recorder.Mark();
    ASSERT_EQ(player.Miss(), Outcome::Miss);
    EXPECT_EQ(refs.stoneManager->stonesCount, 0);
    ASSERT_EQ(recorder.Of("stop", mark).size(), 1u);
    EXPECT_EQ(platform.prefs.GetInt("last_endless"), 4);
    game.Seconds(1.05f);
    EXPECT_TRUE(shown("MainPanel"));
    EXPECT_EQ(refs.menuController->windowState, game::MenuController::WindowState::MENU);
    EXPECT_EQ(refs.menuController->games, 1);
}

}  // namespace
