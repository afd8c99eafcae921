// Which targets carry a star and when the bonus object comes, as the player's hits drive them:
// the star draw every fifth target or right after a bull's-eye, never a star on the tutorial's
// motionless targets, and the bonus only while the player is low, never in the bunny mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/round/stone_manager.h"
#include "game/round/target.h"
#include "game/targets/target_spawner.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

struct Play {
    explicit Play(int mode, std::uint32_t seed = 7, bool firstLaunch = false) {
        platform.services.seed = seed;
        game = std::make_unique<GameHarness>(platform, firstLaunch);
        player = std::make_unique<rounds::Player>(*game, events);
        game->Frames(3);
        if (firstLaunch) return;
        game->refs().gameManager->SetMode(mode);
        game->Play();
    }
    game::TargetSpawner& spawner() const { return *game->refs().spawner; }
    // Frames until the next target is made.
    bool NextTarget() {
        const std::size_t made = recorder.Of("target").size();
        for (int i = 0; i < 180 && recorder.Of("target").size() == made; ++i) game->Frames(1);
        return recorder.Of("target").size() > made;
    }
    // Whether the target just made shows a star, by its decoration.
    bool ShowsStar() const {
        const auto* target = spawner().target->GetComponent<game::Target>();
        const bool decorated = target->bonusObject && target->bonusObject->activeInHierarchy();
        EXPECT_EQ(decorated, target->HasBonus()) << "the decoration follows the star";
        return target->HasBonus();
    }

    TestPlatform platform;
    rounds::Recorder recorder{platform};
    EventRecorder events;
    std::unique_ptr<GameHarness> game;
    std::unique_ptr<rounds::Player> player;
};

TEST(SpawnerStars, TheDrawComesEveryFifthTargetAndRightAfterABullsEye) {
    Play play(Constants::MODE_ENDLESS);
    // Plain hits, but a bull's-eye on the sixth target: the seventh draws though it is only the
    // second since the draw on the fifth. The score stays below 16, so every target stands in
    // the middle.
    const std::vector<float> shots = {0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f};
    const std::vector<int> counterAfter = {1, 2, 3, 4, 0, 1, 0, 1, 2, 3, 4, 0};
    int stars = 0;
    for (std::size_t i = 0; i < counterAfter.size(); ++i) {
        SCOPED_TRACE("target " + std::to_string(i + 1));
        ASSERT_TRUE(play.NextTarget());
        const bool drew = counterAfter[i] == 0;
        EXPECT_EQ(play.spawner().bonusCounter, counterAfter[i]);
        const bool star = play.ShowsStar();
        EXPECT_EQ(play.recorder.Of("target").back().extra, star ? 1 : 0);
        EXPECT_TRUE(drew || !star) << "only a draw gives a star";
        stars += star ? 1 : 0;
        if (i < shots.size()) {
            const Outcome o = play.player->ShootStanding(shots[i]);
            ASSERT_EQ(o, shots[i] == 0.0f ? Outcome::Centre : Outcome::Hit);
        }
    }
    EXPECT_GT(stars, 0) << "three draws at 80 % gave no star";
}

TEST(SpawnerStars, TheTutorialsTargetsNeverCarryAStar) {
    // A bull's-eye on the first motionless target makes the second one draw; whatever the draw
    // says, it shows no star.
    for (std::uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Play play(Constants::MODE_ENDLESS, seed, true);
        ASSERT_TRUE(play.game->refs().gameManager->firstStart);
        ASSERT_EQ(play.recorder.Of("target").size(), 1u);
        EXPECT_FALSE(play.ShowsStar());
        ASSERT_EQ(play.player->ShootStanding(0.0f), Outcome::Centre);
        ASSERT_TRUE(play.NextTarget());
        EXPECT_EQ(play.recorder.Of("target").back().text, "stable");
        EXPECT_EQ(play.spawner().bonusCounter, 0) << "the bull's-eye made this target draw";
        EXPECT_FALSE(play.ShowsStar());
    }
}

TEST(SpawnerStars, NoStoneBonusWhileThePlayerHasStonesToSpare) {
    Play play(Constants::MODE_ENDLESS);
    play.game->refs().stoneManager->FullStones();
    play.spawner().bonusHitsValue = 2;
    for (int i = 0; i < 4; ++i) ASSERT_EQ(play.player->ShootStanding(0.6f), Outcome::Hit);
    EXPECT_EQ(play.spawner().hitsBonusCounter, 0) << "hits with spare stones do not count";
    EXPECT_TRUE(play.recorder.Of("bonus").empty());
    EXPECT_FALSE(play.game->refs().bonus->activeSelf());
}

TEST(SpawnerStars, WithOneStoneTheSecondQualifyingHitMakesTheBonusDraw) {
    int placed = 0;
    for (std::uint32_t seed : {7u, 8u, 9u, 10u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Play play(Constants::MODE_ENDLESS, seed);
        game::TargetSpawner& s = play.spawner();
        s.bonusHitsValue = 2;
        ASSERT_EQ(play.player->ShootStanding(0.6f), Outcome::Hit);
        EXPECT_EQ(s.hitsBonusCounter, 1);
        EXPECT_TRUE(play.recorder.Of("bonus").empty());
        ASSERT_EQ(play.player->ShootStanding(0.6f), Outcome::Hit);
        // The draw was made: the count starts over, towards a new value of 2 to 7.
        EXPECT_EQ(s.hitsBonusCounter, 0);
        EXPECT_GE(s.bonusHitsValue, Constants::HITS_BETWEEN_BONUS_MIN);
        EXPECT_LT(s.bonusHitsValue, Constants::HITS_BETWEEN_BONUS_MAX);
        const auto bonuses = play.recorder.Of("bonus");
        ASSERT_LE(bonuses.size(), 1u);
        EXPECT_EQ(play.game->refs().bonus->activeSelf(), bonuses.size() == 1);
        if (bonuses.empty()) continue;
        ++placed;
        EXPECT_EQ(bonuses[0].text, "Stones");
        const glm::vec3 p = play.game->refs().bonus->transform().localPosition;
        EXPECT_GE(p.x, s.minX);
        EXPECT_LE(p.x, s.maxX);
        EXPECT_GE(p.y, s.minY);
        EXPECT_LE(p.y, s.maxY);
        EXPECT_EQ(p.z, s.bonusZ);
    }
    EXPECT_GT(placed, 0) << "four draws at 76 % placed nothing";
}

TEST(SpawnerStars, NoBonusEverInTheBunnyMode) {
    Play play(Constants::MODE_BUNNY);
    play.spawner().bonusHitsValue = 2;
    for (int i = 0; i < 3; ++i) {
        const Outcome o = play.player->ShootMoving(0.0f, false);
        ASSERT_TRUE(o == Outcome::Hit || o == Outcome::Centre) << rounds::OutcomeName(o);
    }
    EXPECT_EQ(play.spawner().hitsBonusCounter, 0);
    EXPECT_TRUE(play.recorder.Of("bonus").empty());
    EXPECT_FALSE(play.game->refs().bonus->activeSelf());
}

}  // namespace
