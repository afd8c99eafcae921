// What a stone's flight publishes in the real scene: a hit, a bull's-eye with a star, a miss with
// its marker, the bonus, and the bunny. Shots are real pulls; the field is arranged directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/input/input_system.h"
#include "game/foundation/game_manager.h"
#include "game/round/bonus.h"
#include "game/round/bunny.h"
#include "game/round/hit.h"
#include "game/round/level_controller.h"
#include "game/round/missed_collider.h"
#include "game/round/projectile.h"
#include "game/round/stone_manager.h"
#include "game/round/timer.h"
#include "game/scene/scene_values.h"
#include "game/stars_skins/stars_manager.h"
#include "tests/game/round/flight_support.h"
#include "tests/support/game_harness.h"

namespace {

using engine::GameObject;
using game::Constants;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

// Only the events a stone's contacts publish, in order.
std::vector<int> ContactEvents(const EventRecorder& events, std::size_t from = 0) {
    std::vector<int> out;
    for (std::size_t i = from; i < events.ids.size(); ++i)
        if (events.ids[i] >= Constants::EVENT_TARGET_HIT && events.ids[i] <= Constants::EVENT_BONUS_TIME_HIT)
            out.push_back(events.ids[i]);
    return out;
}

class StoneHits : public ::testing::Test {
protected:
    // Into a round of the mode; once the main panel is gone the field is cleared of the
    // spawner's first target, so that the test's own arrangement is all a stone can meet.
    void StartRound(int mode) {
        game.Frames(3);
        game.refs().gameManager->SetMode(mode);
        game.Play();
        game.Seconds(1.0f);
        game.refs().targetPool->DeactivateAll();
        game.Frames(1);
    }
    const game::GameSceneRefs& refs() const { return game.refs(); }
    glm::vec2 Mid() const { return {refs().spawner->midX, refs().spawner->midY}; }
    glm::vec3 OnField(glm::vec2 p, float z = game::Constants::CONSTANT_Z) const { return glm::vec3(p, z); }
    void Shoot(glm::vec3 through) { game.Pull(game.AimAt(through), 0.2f); }
    GameObject& Stone() const { return *refs().projectile->projectileObject; }
    // Frames until the event has come `count` times, at most `seconds`.
    bool WaitFor(int id, int count, float seconds) {
        for (int i = 0, n = static_cast<int>(seconds / GameHarness::kDt); i < n; ++i) {
            if (events.Count(id) >= count) return true;
            game.Frames(1);
        }
        return events.Count(id) >= count;
    }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
};

TEST_F(StoneHits, PlainTargetHitOffCentreIsOneHitAndNoMiss) {
    StartRound(Constants::MODE_ENDLESS);
    const glm::vec2 at = Mid() + glm::vec2(-2.0f, 1.5f);
    GameObject& target = flight::StandTarget(refs(), at);
    game.Frames(1);
    const std::size_t before = events.ids.size();

    Shoot(OnField(at + glm::vec2(0.6f, 0.0f)));  // inside the target, outside its centre zone
    ASSERT_TRUE(WaitFor(Constants::EVENT_TARGET_HIT, 1, 1.0f));
    EXPECT_FALSE(target.activeSelf());  // hidden at once (the spawner reuses it for the next one)
    game.Seconds(1.0f);
    EXPECT_EQ(ContactEvents(events, before), std::vector<int>{Constants::EVENT_TARGET_HIT});
    EXPECT_EQ(refs().levelController->scoreSpawnPosition, glm::vec3(at, 5.0f));
    EXPECT_EQ(refs().starsManager->startStarPosition, glm::vec3(at, 5.0f));
    // The stone flew on, marked, into the miss zone behind the field, and was not counted there.
    EXPECT_TRUE(Stone().activeSelf());
    EXPECT_TRUE(Stone().GetComponent<game::Hit>()->hit);
    EXPECT_GT(Stone().transform().position().z, 8.0f);
    EXPECT_TRUE(refs().projectile->isActive) << "a hit must not end the round";
}

TEST_F(StoneHits, BullsEyeOnAStarredTargetIsCentreThenHitThenStar) {
    StartRound(Constants::MODE_ENDLESS);
    const glm::vec2 at = Mid() + glm::vec2(1.5f, -1.0f);
    flight::StandTarget(refs(), at, true);
    game.Frames(1);
    const std::size_t before = events.ids.size();

    Shoot(OnField(at));
    game.Seconds(1.5f);
    EXPECT_EQ(ContactEvents(events, before),
              (std::vector<int>{Constants::EVENT_TARGET_HIT_CENTER, Constants::EVENT_TARGET_HIT,
                                Constants::EVENT_TARGET_BONUS}));
    EXPECT_EQ(refs().levelController->centerShotPosition, glm::vec3(at, 5.0f));
}

TEST_F(StoneHits, StoneThatHitsNothingIsAMissMarkedWhereItEntered) {
    StartRound(Constants::MODE_ENDLESS);
    Shoot(OnField(Mid()));
    GameObject& stone = Stone();
    ASSERT_TRUE(WaitFor(Constants::EVENT_TARGET_MISSED, 1, 2.0f));
    EXPECT_EQ(ContactEvents(events), std::vector<int>{Constants::EVENT_TARGET_MISSED});

    // One step (at most one per frame here) carried the stone into the wall behind the field;
    // the marker stands where the stone was when it was found there.
    game::MissedCollider& zone = *refs().missZone;
    GameObject* marker = zone.miss;
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->activeSelf());
    EXPECT_NE(std::find(zone.missesPooler->pooledObjects.begin(), zone.missesPooler->pooledObjects.end(), marker),
              zone.missesPooler->pooledObjects.end());
    EXPECT_EQ(flight::ActiveCount(*zone.missesPooler), 1);
    EXPECT_EQ(marker->transform().position(), stone.transform().position());
    const float wallFront = game::scene_values::MISS_WALL_CENTER.z - game::scene_values::MISS_WALL_SIZE.z * 0.5f;
    EXPECT_GE(marker->transform().position().z + game::scene_values::STONE_RADIUS, wallFront);
    EXPECT_LT(marker->transform().position().z, wallFront + 1.0f);

    // It stays for the length of the miss clip.
    const float missClip = zone.missClip->length;
    ASSERT_GT(missClip, 0.2f);
    game.Seconds(missClip - 0.1f);
    EXPECT_TRUE(marker->activeSelf());
    game.Seconds(0.2f);
    EXPECT_FALSE(marker->activeSelf());
}

TEST_F(StoneHits, AStoneCountsAsOneMissThoughItStartsInTheFloorAndReachesTheWall) {
    // A mouse can leave the window: pulls dragged far below it put the stone inside the miss
    // floor at its launch, and it flies on up into the wall behind the field.
    StartRound(Constants::MODE_ENDLESS);
    game::StoneManager& stones = *refs().stoneManager;
    stones.FullStones();
    for (float below : {2000.0f, 3000.0f}) {
        SCOPED_TRACE("dragged " + std::to_string(below) + " px down");
        const int left = stones.stonesCount;
        const std::size_t from = events.ids.size();
        game.Pull(glm::vec2(0.0f, -below), 0.1f);
        const float floorTop = game::scene_values::MISS_FLOOR_CENTER.y + game::scene_values::MISS_FLOOR_SIZE.y * 0.5f;
        EXPECT_LT(Stone().transform().position().y - game::scene_values::STONE_RADIUS, floorTop)
            << "the stone does not start in the floor";
        game.Seconds(3.0f);  // the stone's whole life
        EXPECT_EQ(ContactEvents(events, from), std::vector<int>{Constants::EVENT_TARGET_MISSED});
        EXPECT_EQ(stones.stonesCount, left - 1);
    }
}

// The bonus, put up by hand where the spawner would put it.
GameObject& PlaceBonus(const game::GameSceneRefs& refs, glm::vec2 at) {
    GameObject& bonus = *refs.bonus;
    bonus.transform().localPosition = glm::vec3(at, refs.spawner->bonusZ);
    bonus.SetActive(true);
    return bonus;
}

TEST_F(StoneHits, BonusAfterTheTimeRanOutIsNotTakenAndTheStoneIsAMiss) {
    StartRound(Constants::MODE_TIME);
    game.Seconds(61.0f);
    ASSERT_TRUE(refs().timer->timeRunOut);
    ASSERT_TRUE(refs().levelController->IsTimeOver());
    refs().targetPool->DeactivateAll();
    const glm::vec2 at = Mid() + glm::vec2(-1.0f, 0.5f);
    GameObject& bonus = PlaceBonus(refs(), at);
    game.Frames(1);
    const std::size_t before = events.ids.size();

    Shoot(glm::vec3(at, refs().spawner->bonusZ));
    GameObject& stone = Stone();
    // Through the bonus and on, unmarked, into the miss zone.
    while (stone.transform().position().z < refs().spawner->bonusZ + 0.5f && game.scene().time().time < 70.0)
        game.Frames(1);
    EXPECT_FALSE(stone.GetComponent<game::Hit>()->hit);
    EXPECT_TRUE(bonus.activeSelf());
    ASSERT_TRUE(WaitFor(Constants::EVENT_TARGET_MISSED, 1, 2.0f));
    EXPECT_EQ(ContactEvents(events, before), std::vector<int>{Constants::EVENT_TARGET_MISSED});
}

TEST_F(StoneHits, SecondStoneInTheSameBonusActivationIsIgnored) {
    StartRound(Constants::MODE_TIME);
    const glm::vec2 at = Mid() + glm::vec2(1.0f, 1.0f);
    GameObject& bonus = PlaceBonus(refs(), at);
    game.Frames(1);
    const std::size_t before = events.ids.size();

    // Two fingers on the pouch, pulled together and let go together: two stones on one path.
    engine::InputSystem& input = *refs().input;
    const glm::vec2 start = game.PouchOnScreen();
    const glm::vec2 delta = game.AimAt(glm::vec3(at, refs().spawner->bonusZ));
    input.PointerDown(1, start);
    input.PointerDown(2, start);
    game.Frames(1);
    for (int i = 1; i <= 12; ++i) {
        input.PointerMove(1, start + delta * (static_cast<float>(i) / 12.0f));
        input.PointerMove(2, start + delta * (static_cast<float>(i) / 12.0f));
        game.Frames(1);
    }
    input.PointerUp(1, start + delta);
    input.PointerUp(2, start + delta);
    game.Frames(1);
    ASSERT_EQ(flight::ActiveCount(*refs().stonePool), 2);

    ASSERT_TRUE(WaitFor(Constants::EVENT_TARGET_MISSED, 1, 2.0f));
    game.Seconds(0.5f);
    EXPECT_FALSE(bonus.activeSelf());
    EXPECT_EQ(ContactEvents(events, before),
              (std::vector<int>{Constants::EVENT_BONUS_TIME_HIT, Constants::EVENT_TARGET_MISSED}));
    EXPECT_EQ(refs().levelController->bonusEffectPosition, glm::vec3(at, 5.0f));
}

class BunnyHits : public StoneHits {
protected:
    glm::vec3 BunnyAt() const { return refs().bunnyScript->bunny->transform().position(); }
    // Puts a target right over the bunny, as if one had crawled there.
    void TargetOverTheBunny() {
        const glm::vec3 b = refs().bunny->transform().localPosition;
        flight::StandTarget(refs(), glm::vec2(b) + glm::vec2(0.3f, 0.0f));
        game.Frames(2);
    }
};

TEST_F(BunnyHits, StoneHitsTheBunnyOnceAndNothingMoreUntilItIsSwitchedOnAgain) {
    game.Frames(3);
    refs().gameManager->SetMode(Constants::MODE_BUNNY);
    game.Play();
    game.Seconds(0.6f);
    ASSERT_TRUE(refs().bunnyScript->bunny->activeInHierarchy());
    ASSERT_EQ(glm::vec2(refs().bunny->transform().localPosition), Mid()) << "the bunny is not at the field's centre";

    Shoot(BunnyAt());
    ASSERT_TRUE(WaitFor(Constants::EVENT_BUNNY_HIT, 1, 1.5f));
    EXPECT_TRUE(refs().bunnyScript->hit);
    // While it is dying, a target reaching it counts for nothing.
    TargetOverTheBunny();
    game.Seconds(0.3f);
    EXPECT_EQ(events.Count(Constants::EVENT_BUNNY_HIT), 1);

    // Switched on anew, it is hit once more by the next thing that reaches it.
    refs().bunnyScript->ActivateBunny(true);
    EXPECT_FALSE(refs().bunnyScript->hit);
    refs().targetPool->DeactivateAll();
    game.Frames(2);
    TargetOverTheBunny();
    EXPECT_EQ(events.Count(Constants::EVENT_BUNNY_HIT), 2);
}

TEST_F(BunnyHits, TargetCrawlingToTheBunnyHitsItOnce) {
    game.Frames(3);
    refs().gameManager->SetMode(Constants::MODE_BUNNY);
    game.Play();
    // Nobody shoots: the hunting target crawls to the middle until it reaches the bunny.
    ASSERT_TRUE(WaitFor(Constants::EVENT_BUNNY_HIT, 1, 25.0f)) << "no target ever reached the bunny";
    EXPECT_EQ(flight::ActiveCount(*refs().targetPool), 1);
    const glm::vec3 hunter = [&] {
        for (GameObject* t : refs().targetPool->pooledObjects)
            if (t->activeSelf()) return t->transform().localPosition;
        return glm::vec3(0.0f);
    }();
    EXPECT_LT(glm::distance(glm::vec2(hunter), Mid()), 2.0f);

    // It goes on crawling over the bunny, and a second target arrives: still one hit.
    game.Seconds(0.5f);
    TargetOverTheBunny();
    game.Seconds(0.5f);
    EXPECT_EQ(events.Count(Constants::EVENT_BUNNY_HIT), 1);
}

}  // namespace
