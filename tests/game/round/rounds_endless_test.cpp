// Endless rounds as a player plays them: one stone, the round ends on the miss that leaves none,
// the result is stored at once and the main panel comes back a second later; a stone bonus
// gives three stones, so the round survives misses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::PrefRecorder;
using test_support::TestPlatform;

struct EndlessRound {
    EndlessRound() {
        game.Frames(3);
        game.Play();
    }
    const game::GameSceneRefs& refs() const { return game.refs(); }
    engine::GameObject* MainPanel() { return game.scene().FindByName("MainPanel"); }
    std::optional<int> StoredLast() const {
        if (!platform.prefs.HasKey("last_endless")) return std::nullopt;
        return platform.prefs.GetInt("last_endless");
    }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

TEST(RoundsEndless, TheMissThatLeavesNoStoneEndsTheRound) {
    struct Case {
        const char* name;
        int plainHits;
    };
    for (const Case c : {Case{"no points", 0}, Case{"two points", 2}}) {
        SCOPED_TRACE(c.name);
        EndlessRound round;
        PrefRecorder prefs(round.platform.prefs);
        EXPECT_EQ(round.refs().stoneManager->stonesCount, 1);
        for (int i = 0; i < c.plainHits; ++i) ASSERT_EQ(round.player.ShootStanding(0.6f), Outcome::Hit);
        EXPECT_EQ(round.refs().stoneManager->stonesCount, 1) << "hits cost no stone";
        EXPECT_EQ(prefs.Writes("last_endless"), 0) << "nothing is stored during the round";

        // The player waits for the target (and for the main panel to leave), then misses.
        ASSERT_NE(round.player.WaitForStandingTarget(), nullptr);
        const std::size_t mark = round.recorder.Mark();
        ASSERT_EQ(round.player.Miss(), Outcome::Miss);
        const rounds::Report* missed = round.recorder.First("sound", "PlayMissSound", mark);
        ASSERT_NE(missed, nullptr);
        const double missAt = missed->time;
        EXPECT_EQ(round.refs().stoneManager->stonesCount, 0);
        // The result is stored in the frame of the miss, and no more shots are taken.
        EXPECT_EQ(round.StoredLast(), c.plainHits);
        EXPECT_EQ(round.platform.prefs.GetInt("best_endless"), c.plainHits);
        const rounds::Report* stop = round.recorder.First("stop", {}, mark);
        ASSERT_NE(stop, nullptr);
        EXPECT_EQ(stop->time, missAt);
        EXPECT_FALSE(round.refs().projectile->isActive);
        EXPECT_FALSE(round.MainPanel()->activeSelf());

        // The main panel comes back one second later, over the blurred scene.
        round.game.Seconds(0.9f);
        EXPECT_FALSE(round.MainPanel()->activeSelf());
        round.game.Seconds(0.2f);
        ASSERT_TRUE(round.MainPanel()->activeSelf());
        const rounds::Report* panel = round.recorder.Shown("mainPanel", mark);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->value, 1);
        EXPECT_NEAR(panel->time - missAt, 1.0, kFrame);
        EXPECT_EQ(round.refs().menuController->windowState, game::MenuController::WindowState::MENU);
        // "score_0" goes with the panel of a round that scored nothing, and only then.
        const rounds::Report* zero = round.recorder.First("analytics", "score_0", mark);
        if (c.plainHits == 0) {
            ASSERT_NE(zero, nullptr);
            EXPECT_EQ(zero->time, panel->time);
        } else {
            EXPECT_EQ(zero, nullptr);
        }
        EXPECT_EQ(round.recorder.Of("result", mark).size(), 1u);
        // A pull at the panel shoots nothing.
        const std::size_t shots = round.recorder.Of("shot").size();
        round.game.Pull({0.0f, -300.0f});
        EXPECT_EQ(round.recorder.Of("shot").size(), shots);
    }
}

TEST(RoundsEndless, TheStoneBonusGivesThreeStonesAndTheRoundSurvivesMisses) {
    EndlessRound round;
    game::StoneManager& stones = *round.refs().stoneManager;
    engine::GameObject& bonus = *round.refs().bonus;
    // Plain hits with one stone left bring the stone bonus within a few hits.
    Outcome took = Outcome::None;
    for (int attempt = 0; attempt < 20 && took != Outcome::Bonus; ++attempt) {
        if (bonus.activeInHierarchy()) {
            took = round.player.ShootAt(bonus.transform().position());
        } else {
            ASSERT_EQ(round.player.ShootStanding(0.6f), Outcome::Hit);
        }
    }
    ASSERT_EQ(took, Outcome::Bonus);
    EXPECT_FALSE(bonus.activeSelf());
    EXPECT_EQ(stones.stonesCount, 3);
    for (engine::GameObject* icon : {stones.stone1, stones.stone2, stones.stone3}) EXPECT_TRUE(icon->activeSelf());
    EXPECT_EQ(round.recorder.Count("analytics", "stone_bonus"), 1);
    EXPECT_EQ(round.recorder.Count("sound", "PlayNewItemSound"), 1);

    // Two misses cost two stones; the round goes on and still scores.
    for (int left : {2, 1}) {
        ASSERT_EQ(round.player.Miss(), Outcome::Miss);
        EXPECT_EQ(stones.stonesCount, left);
    }
    EXPECT_EQ(round.recorder.Of("stop").size(), 0u);
    EXPECT_TRUE(round.refs().projectile->isActive);
    const int score = round.refs().scoreManager->score;
    ASSERT_EQ(round.player.ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(round.refs().scoreManager->score, score + 1);
    // The third miss ends it.
    ASSERT_EQ(round.player.Miss(), Outcome::Miss);
    EXPECT_EQ(stones.stonesCount, 0);
    ASSERT_EQ(round.recorder.Of("stop").size(), 1u);
    EXPECT_EQ(round.StoredLast(), score + 1);
}

TEST(RoundsEndless, AStoredModeOfNoRuleIsPlayedAsEndless) {
    // A hand-edited profile: mode 7 has no targets' field, no end but a miss, no scores.
    TestPlatform platform;
    platform.prefs.SetInt("mode", 7);
    GameHarness game(platform);
    EventRecorder events;
    rounds::Recorder recorder(platform);
    rounds::Player player(game, events);
    game.Frames(3);
    game.Play();
    ASSERT_EQ(recorder.Of("start").size(), 1u);
    EXPECT_EQ(recorder.Of("start")[0].value, Constants::MODE_ENDLESS);
    EXPECT_EQ(game.refs().stoneManager->stonesCount, 1);
    engine::GameObject* target = player.WaitForStandingTarget();
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(glm::vec2(target->transform().localPosition),
              glm::vec2(game.refs().spawner->midX, game.refs().spawner->midY));
    ASSERT_EQ(player.ShootStanding(0.6f), Outcome::Hit);
    ASSERT_NE(player.WaitForStandingTarget(), nullptr);
    ASSERT_EQ(player.Miss(), Outcome::Miss);
    EXPECT_EQ(platform.prefs.GetInt("last_endless"), 1);
    EXPECT_EQ(platform.prefs.GetInt("mode"), 7) << "the profile is left as it is";
}

}  // namespace
