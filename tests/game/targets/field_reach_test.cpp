// The fitted field is in reach of the slingshot: a standing target anywhere over the spawner's
// bounds can be hit with a pull that keeps the finger on a 1080 × 1920 screen.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/screen.h"
#include "game/foundation/game_manager.h"
#include "game/round/projectile.h"
#include "tests/game/round/flight_support.h"
#include "tests/support/game_harness.h"

namespace {

using engine::GameObject;
using game::Constants;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

class FieldReach : public ::testing::Test {
protected:
    void SetUp() override {
        game.Frames(3);
        game.refs().gameManager->SetMode(Constants::MODE_ENDLESS);
        game.Play();
        game.Seconds(1.0f);
    }

    // Clears the field, puts a target up at `at` and shoots at it with `delta` (the aimed pull
    // when not given); whether that target was hit.
    bool ShootStanding(glm::vec2 at, const glm::vec2* delta = nullptr,
                       game::Target::TargetShape shape = game::Target::TargetShape::Square) {
        const game::GameSceneRefs& refs = game.refs();
        refs.targetPool->DeactivateAll();
        refs.bonus->SetActive(false);
        game.Seconds(0.6f);  // the pouch comes to rest after the shot before
        GameObject& target = flight::StandTarget(refs, at, false, shape);
        game.Frames(1);
        const glm::vec2 pull = delta ? *delta : game.AimAt(glm::vec3(at, refs.spawner->z));
        const glm::vec2 finger = game.PouchOnScreen() + pull;
        EXPECT_GE(finger.x, 0.0f);
        EXPECT_LE(finger.x, static_cast<float>(engine::Screen::Of(game.scene()).width()));
        EXPECT_GE(finger.y, 0.0f);
        EXPECT_LE(finger.y, static_cast<float>(engine::Screen::Of(game.scene()).height()));

        const int hits = events.Count(Constants::EVENT_TARGET_HIT);
        game.Pull(pull, 0.2f);
        for (int i = 0; i < 90 && events.Count(Constants::EVENT_TARGET_HIT) == hits; ++i) game.Frames(1);
        return events.Count(Constants::EVENT_TARGET_HIT) == hits + 1 && !target.activeSelf();
    }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
};

TEST_F(FieldReach, EveryPointOfTheFittedBoundsCanBeHit) {
    ASSERT_EQ(engine::Screen::Of(game.scene()).width(), 1080);
    ASSERT_EQ(engine::Screen::Of(game.scene()).height(), 1920);
    const game::TargetSpawner& s = *game.refs().spawner;
    ASSERT_LT(s.minX, s.maxX);
    ASSERT_LT(s.minY, s.maxY);
    constexpr int kColumns = 5, kRows = 4;
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const glm::vec2 at(s.minX + (s.maxX - s.minX) * static_cast<float>(column) / (kColumns - 1),
                               s.minY + (s.maxY - s.minY) * static_cast<float>(row) / (kRows - 1));
            // Square targets (box) and round ones (the deep capsule) in turn.
            const auto shape = (row + column) % 2 ? game::Target::TargetShape::Circle : game::Target::TargetShape::Square;
            SCOPED_TRACE(testing::Message() << "target at (" << at.x << ", " << at.y << "), shape "
                                            << static_cast<int>(shape));
            ASSERT_TRUE(ShootStanding(at, nullptr, shape)) << "missed";
        }
    }
    EXPECT_EQ(events.Count(Constants::EVENT_TARGET_MISSED), 0);
    // Aimed at the centre, every one of them is a bull's-eye, high and low: the centre zone is
    // met first whatever the stone's angle.
    EXPECT_EQ(events.Count(Constants::EVENT_TARGET_HIT_CENTER), kColumns * kRows);
}

TEST_F(FieldReach, StraightDownPullOfTheRightLengthHitsTheMiddle) {
    const game::TargetSpawner& s = *game.refs().spawner;
    const glm::vec2 mid(s.midX, s.midY);
    // The middle of the field lies straight ahead of the slingshot.
    const glm::vec2 aimed = game.AimAt(glm::vec3(mid, s.z));
    EXPECT_NEAR(aimed.x, 0.0f, 1.0f);
    EXPECT_LT(aimed.y, 0.0f);
    const glm::vec2 straightDown(0.0f, aimed.y);
    EXPECT_TRUE(ShootStanding(mid, &straightDown));
}

}  // namespace
