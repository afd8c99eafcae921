// The bunny round as a player plays it: no stones, misses cost nothing, and the round ends when
// the bunny is touched, by a stone or by a target that reaches it: the result is stored at
// once, the bunny plays its dying animation, then the main panel comes back.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/core/name_ids.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/hash_ids.h"
#include "game/round/bunny.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/round/level_controller.h"
#include "game/round/stone_manager.h"
#include "game/round/timer.h"
#include "game/scene/scene_values.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

struct BunnyRound {
    BunnyRound() {
        game.Frames(3);
        game.refs().gameManager->SetMode(Constants::MODE_BUNNY);
        game.Play();
    }
    const game::GameSceneRefs& refs() const { return game.refs(); }
    engine::GameObject& body() const { return *refs().bunnyScript->bunny; }
    int State() const {
        auto* anim = refs().bunnyScript->bunnyAnim;
        return anim ? anim->GetCurrentAnimatorStateInfo(0).shortNameHash : 0;
    }
    engine::GameObject* MainPanel() { return game.scene().FindByName("MainPanel"); }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

// What follows the bunny's hit, whoever made it: from the frame of `mark` on.
void ExpectTheBunnyDies(BunnyRound& round, std::size_t mark, int score) {
    const rounds::Report* hit = round.recorder.First("sound", "PlayBunnySound", mark);
    ASSERT_NE(hit, nullptr);
    const double hitAt = hit->time;
    // At once: no stones, no shots, the result stored; the bunny plays its dying animation.
    EXPECT_EQ(round.refs().stoneManager->stonesCount, 0);
    EXPECT_FALSE(round.refs().projectile->isActive);
    const auto results = round.recorder.Of("result", mark);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].value, Constants::MODE_BUNNY);
    EXPECT_EQ(results[0].extra, score);
    EXPECT_EQ(results[0].time, hitAt);
    EXPECT_EQ(round.platform.prefs.GetInt("last_bunny"), score);
    round.game.Frames(1);
    EXPECT_EQ(round.State(), engine::AnimationHash("BunnyDamage"));
    EXPECT_TRUE(round.body().activeSelf());
    EXPECT_TRUE(round.recorder.Of("stop", mark).empty());

    // The dying animation's length later (the clip the bunny plays) the bunny goes and the round
    // stops; the panel follows one second after that.
    const double die = round.refs().levelController->bunnDieClip->length;
    ASSERT_GT(die, 0.5);
    for (int i = 0; i < 600 && round.recorder.Of("stop", mark).empty(); ++i) round.game.Frames(1);
    const auto stops = round.recorder.Of("stop", mark);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_NEAR(stops[0].time - hitAt, die, kFrame);
    EXPECT_FALSE(round.body().activeSelf());
    round.game.Seconds(1.05f);
    ASSERT_TRUE(round.MainPanel()->activeSelf());
    const rounds::Report* panel = round.recorder.Shown("mainPanel", mark);
    ASSERT_NE(panel, nullptr);
    EXPECT_NEAR(panel->time - hitAt, die + 1.0, kFrame);
    EXPECT_EQ(round.recorder.Of("result", mark).size(), 1u);
}

TEST(RoundsBunny, AStoneOnTheBunnyEndsTheRound) {
    BunnyRound round;
    EXPECT_EQ(round.refs().stoneManager->stonesCount, 0);
    EXPECT_TRUE(round.refs().bunny->activeSelf());
    EXPECT_TRUE(round.body().activeSelf());
    EXPECT_FALSE(round.refs().timer->gameObject().activeSelf());
    // A hit on a crawling target scores; a miss costs nothing.
    const Outcome first = round.player.ShootMoving(0.0f, false);
    ASSERT_TRUE(first == Outcome::Hit || first == Outcome::Centre) << rounds::OutcomeName(first);
    const int score = round.refs().scoreManager->score;
    ASSERT_EQ(round.player.Miss(), Outcome::Miss);
    EXPECT_TRUE(round.recorder.Of("stop").empty());
    EXPECT_TRUE(round.refs().projectile->isActive);

    const std::size_t mark = round.recorder.Mark();
    ASSERT_EQ(round.player.ShootAt(round.body().transform().position()), Outcome::Bunny);
    ExpectTheBunnyDies(round, mark, score);
}

TEST(RoundsBunny, ATargetThatReachesTheBunnyEndsTheRound) {
    BunnyRound round;
    const std::size_t mark = round.recorder.Mark();
    // Nobody shoots: the first target crawls to the middle at its bunny speed.
    for (int i = 0; i < 30 * 60 && round.events.Count(Constants::EVENT_BUNNY_HIT) == 0; ++i) round.game.Frames(1);
    ASSERT_EQ(round.events.Count(Constants::EVENT_BUNNY_HIT), 1);
    EXPECT_EQ(round.events.Count(Constants::EVENT_TARGET_HIT), 0);
    ExpectTheBunnyDies(round, mark, 0);
}

}  // namespace
