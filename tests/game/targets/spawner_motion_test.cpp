// How the spawner moves its targets, seen from the field: in the endless mode by the score read
// when the target is made, in the time challenge drawn from the first target on, in the bunny
// mode crawling to the bunny.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/round/score_manager.h"
#include "game/targets/target_animation.h"
#include "game/targets/target_spawner.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using game::TargetAnimation;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

// A launch with its own seed, a round started in `mode`; the score set (when given) before
// the round's first target is made.
struct Launch {
    Launch(int mode, std::optional<int> score, std::uint32_t seed) {
        platform.services.seed = seed;
        game = std::make_unique<GameHarness>(platform);
        game->Frames(3);
        game->refs().gameManager->SetMode(mode);
        game->Play();
        if (score) game->refs().scoreManager->score = *score;
    }
    // Frames until the next target is made; its report.
    rounds::Report NextTarget() {
        const std::size_t made = recorder.Of("target").size();
        for (int i = 0; i < 120 && recorder.Of("target").size() == made; ++i) game->Frames(1);
        const auto targets = recorder.Of("target");
        EXPECT_GT(targets.size(), made) << "no target came";
        return targets.size() > made ? targets.back() : rounds::Report{};
    }
    game::TargetSpawner& spawner() const { return *game->refs().spawner; }
    const TargetAnimation& motion() const { return *spawner().target->GetComponent<TargetAnimation>(); }
    glm::vec2 Position() const { return glm::vec2(spawner().target->transform().localPosition); }

    TestPlatform platform;
    rounds::Recorder recorder{platform};
    std::unique_ptr<GameHarness> game;
};

// The destination the entry gives (endless and time modes): the side entries keep their height
// and go to their own half; the top entry keeps its x.
void ExpectEntryDestination(const game::TargetSpawner& s, const rounds::Report& t) {
    if (t.text == "top") {
        EXPECT_EQ(t.to.x, t.from.x);
        EXPECT_GE(t.to.y, s.minY);
        EXPECT_LE(t.to.y, s.maxY);
    } else {
        ASSERT_TRUE(t.text == "left" || t.text == "right") << t.text;
        EXPECT_EQ(t.to.y, t.from.y);
        EXPECT_GE(t.to.x, t.text == "left" ? s.minX : s.midX);
        EXPECT_LE(t.to.x, t.text == "left" ? s.midX : s.maxX);
    }
}

TEST(SpawnerMotion, EndlessTargetsUpToFifteenStandInTheMiddle) {
    Launch launch(Constants::MODE_ENDLESS, 15, 11);
    const rounds::Report t = launch.NextTarget();
    EXPECT_EQ(t.move, "NONE");
    EXPECT_EQ(t.to, glm::vec2(launch.spawner().midX, launch.spawner().midY));
    // It glides in and stands.
    launch.game->Seconds(1.0f);
    const glm::vec2 arrived = launch.Position();
    EXPECT_NEAR(arrived.x, launch.spawner().midX, 1e-4f);
    EXPECT_NEAR(arrived.y, launch.spawner().midY, 1e-4f);
    launch.game->Seconds(3.0f);
    EXPECT_EQ(launch.Position(), arrived);
}

TEST(SpawnerMotion, EndlessTargetsFromSixteenStandWhereTheirEntryLeadsThem) {
    for (std::uint32_t seed : {11u, 12u, 13u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Launch launch(Constants::MODE_ENDLESS, 16, seed);
        const rounds::Report t = launch.NextTarget();
        EXPECT_EQ(t.move, "NONE");
        ExpectEntryDestination(launch.spawner(), t);
        launch.game->Seconds(1.0f);
        const glm::vec2 arrived = launch.Position();
        EXPECT_NEAR(arrived.x, t.to.x, 1e-4f);
        EXPECT_NEAR(arrived.y, t.to.y, 1e-4f);
        launch.game->Seconds(3.0f);
        EXPECT_EQ(launch.Position(), arrived);
    }
}

TEST(SpawnerMotion, TheHitsOwnPointsChooseTheNextTargetsMotion) {
    // At 15 the next target would stand in the middle; the plain hit that makes it 16 is
    // counted when the next target is made, half a second later.
    Launch launch(Constants::MODE_ENDLESS, 15, 11);
    EventRecorder events;
    rounds::Player player(*launch.game, events);
    launch.NextTarget();
    ASSERT_EQ(player.ShootStanding(0.6f), Outcome::Hit);
    ASSERT_EQ(launch.game->refs().scoreManager->score, 16);
    const rounds::Report t = launch.NextTarget();
    EXPECT_EQ(t.move, "NONE");
    EXPECT_NE(t.to, glm::vec2(launch.spawner().midX, launch.spawner().midY));
    ExpectEntryDestination(launch.spawner(), t);
}

TEST(SpawnerMotion, EndlessTargetsFromSixtyOneSwingSideways) {
    for (std::uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Launch launch(Constants::MODE_ENDLESS, 61, seed);
        const game::TargetSpawner& s = launch.spawner();
        const rounds::Report t = launch.NextTarget();
        EXPECT_EQ(t.move, "SIDE");
        // To the edge on its own side: the left entry's destination lies left of the middle,
        // the top one's (x 0) right of it.
        EXPECT_EQ(t.to.x, t.text == "left" ? s.minX : s.maxX);
        if (t.text != "top") {
            EXPECT_EQ(t.to.y, t.from.y);
        }
        EXPECT_EQ(launch.motion().speed, Constants::TARGET_MOVE_SPEED);
        for (int i = 0; i < 90 && launch.motion().sideMove; ++i) launch.game->Frames(1);
        ASSERT_FALSE(launch.motion().sideMove) << "it never arrived";
        // Then from edge to edge, three seconds a leg, at its height.
        const float y = launch.Position().y;
        launch.game->Seconds(1.5f);
        EXPECT_NEAR(launch.Position().x, s.minX + (s.maxX - s.minX) * 0.5f, 0.1f);
        EXPECT_EQ(launch.Position().y, y);
        launch.game->Seconds(1.5f);
        EXPECT_NEAR(launch.Position().x, t.to.x == s.minX ? s.maxX : s.minX, 0.1f);
        launch.game->Seconds(3.0f);
        EXPECT_NEAR(launch.Position().x, t.to.x, 0.1f);
    }
}

TEST(SpawnerMotion, DrawnMotionsAreOneOfFour) {
    struct Case {
        const char* name;
        int mode;
        std::optional<int> score;
    };
    // Above 150 in the endless mode, and the time challenge's very first target.
    for (const Case c : {Case{"endless 151", Constants::MODE_ENDLESS, 151}, Case{"time", Constants::MODE_TIME, {}}}) {
        SCOPED_TRACE(c.name);
        std::set<std::string> seen;
        for (std::uint32_t seed = 21; seed < 29; ++seed) {
            Launch launch(c.mode, c.score, seed);
            const rounds::Report t = launch.NextTarget();
            seen.insert(t.move);
            if (t.move == "NONE" || t.move == "UPDOWN") {
                const game::TargetSpawner& s = launch.spawner();
                if (t.move == "NONE") ExpectEntryDestination(s, t);
                if (t.move == "UPDOWN") {
                    EXPECT_TRUE(t.to.y == s.minY || t.to.y == s.maxY);
                }
            }
        }
        for (const std::string& move : seen)
            EXPECT_TRUE(move == "NONE" || move == "SIDE" || move == "UPDOWN" || move == "DIAG") << move;
        EXPECT_GE(seen.size(), 3u) << "eight draws gave fewer than three motions";
    }
}

TEST(SpawnerMotion, EverySwingingTargetThatEndsItsGlideSwings) {
    // The time challenge draws its first target's motion; over many launches every entry meets
    // every motion, and a glide that reaches its curve's end must count as arrived.
    int swinging = 0;
    for (std::uint32_t seed = 100; seed < 260; ++seed) {
        Launch launch(Constants::MODE_TIME, {}, seed);
        const rounds::Report t = launch.NextTarget();
        if (t.move != "SIDE" && t.move != "UPDOWN" && t.move != "DIAG") continue;
        ++swinging;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + t.text + " " + t.move);
        for (int i = 0; i < 90 && launch.motion().timer < 1.0f; ++i) launch.game->Frames(1);
        ASSERT_GE(launch.motion().timer, 1.0f) << "the glide did not end";
        launch.game->Frames(1);  // the frame that places it at the curve's end
        EXPECT_FALSE(launch.motion().sideMove) << "it ended its glide and never arrived";
        const glm::vec2 before = launch.Position();
        launch.game->Frames(3);
        EXPECT_NE(launch.Position(), before) << "it does not swing";
    }
    EXPECT_GE(swinging, 80);
}

TEST(SpawnerMotion, BunnyTargetsCrawlFromTheirEntryToTheMiddle) {
    std::set<std::string> entries;
    for (std::uint32_t seed = 31; seed < 37; ++seed) {
        Launch launch(Constants::MODE_BUNNY, {}, seed);
        const game::TargetSpawner& s = launch.spawner();
        const rounds::Report t = launch.NextTarget();
        entries.insert(t.text);
        EXPECT_EQ(t.move, "TO_CENTER");
        EXPECT_EQ(t.to, glm::vec2(s.midX, s.midY));
        EXPECT_EQ(launch.motion().speed, Constants::TARGET_MOVE_SPEED_BUNNY);
        if (t.text == "left") {
            EXPECT_EQ(t.from.x, -16.5f);
        }
        if (t.text == "right") {
            EXPECT_EQ(t.from.x, -1.0f);
        }
        if (t.text == "top") {
            EXPECT_EQ(t.from.y, 13.0f);
        } else {
            EXPECT_GE(t.from.y, s.minY);
            EXPECT_LE(t.from.y, s.maxY);
        }
        // Slowly: after five seconds it is still far from the middle.
        launch.game->Seconds(5.0f);
        EXPECT_GT(glm::length(launch.Position() - t.to), 1.0f);
    }
    EXPECT_GE(entries.size(), 2u);
}

}  // namespace
