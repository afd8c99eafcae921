// Star flights as a player earns them: a star target's hit sends a star from the target towards
// the counter, and the wallet counts it (and writes "stars_count") one second later, not at the
// hit; two star targets hit within a second fly two stars at once, each counted on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/score_manager.h"
#include "game/round/target.h"
#include "game/stars_skins/stars_manager.h"
#include "game/targets/target_spawner.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::PrefRecorder;
using test_support::TestPlatform;

// A later launch with stars in the wallet, an endless round started.
struct StarRound {
    explicit StarRound(int stars) {
        platform.prefs.SetInt("stars_count", stars);
        game = std::make_unique<GameHarness>(platform);
        player = std::make_unique<rounds::Player>(*game, events);
        game->Frames(3);
        game->Play();
    }
    game::StarsManager& wallet() const { return *game->refs().starsManager; }
    const std::string& Label() const { return wallet().starsText->text(); }
    std::vector<engine::GameObject*> Flying() const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : wallet().starsPooler->pooledObjects)
            if (o->activeInHierarchy()) out.push_back(o);
        return out;
    }
    bool TargetHasStar() const {
        engine::GameObject* t = player->WaitForStandingTarget();
        return t && t->GetComponent<game::Target>()->HasBonus();
    }
    // Bull's-eyes until a target with a star stands (each bull's-eye makes the next one draw);
    // false if none comes in `tries` targets.
    bool WaitForStarTarget(int tries = 4) {
        for (int i = 0; i < tries; ++i) {
            if (TargetHasStar()) return true;
            if (player->ShootStanding(0.0f) != Outcome::Centre) return false;
        }
        return TargetHasStar();
    }

    TestPlatform platform;
    rounds::Recorder recorder{platform};
    EventRecorder events;
    std::unique_ptr<GameHarness> game;
    std::unique_ptr<rounds::Player> player;
};

TEST(StarsFlight, AStarIsCountedOneSecondAfterItsHit) {
    StarRound round(5);
    EXPECT_EQ(round.Label(), "X 5");
    ASSERT_TRUE(round.WaitForStarTarget());
    const glm::vec3 targetAt = round.player->Target()->transform().localPosition;
    PrefRecorder prefs(round.platform.prefs);
    const std::size_t mark = round.recorder.Mark();
    const Outcome o = round.player->ShootStanding(0.6f);
    ASSERT_EQ(o, Outcome::Hit);
    const double hitAt = round.recorder.First("popup", {}, mark)->time;

    // At the hit: a star leaves the target; nothing is counted or written yet.
    const auto flying = round.Flying();
    ASSERT_EQ(flying.size(), 1u);
    engine::GameObject& star = *flying[0];
    const glm::vec3 from = star.transform().localPosition;
    EXPECT_EQ(glm::vec2(from), glm::vec2(targetAt));
    EXPECT_EQ(from.z, 5.0f);
    EXPECT_EQ(round.wallet().starsCount, 5);
    EXPECT_EQ(prefs.Writes("stars_count"), 0);
    // It flies towards the counter, fading in and growing.
    const glm::vec3 flyTo = round.wallet().flyToPosition;
    round.game->Seconds(0.5f);
    EXPECT_LT(glm::distance(star.transform().localPosition, flyTo), glm::distance(from, flyTo));
    EXPECT_GT(star.GetComponent<engine::SpriteRenderer>()->color.a, 0.0f);
    EXPECT_GT(star.transform().localScale.x, 1.0f);
    round.game->Seconds(0.4f);
    EXPECT_EQ(round.wallet().starsCount, 5);
    EXPECT_TRUE(star.activeSelf());

    // One second after the hit: hidden, counted, shown and written.
    for (int i = 0; i < 10 && round.wallet().starsCount == 5; ++i) round.game->Frames(1);
    EXPECT_EQ(round.wallet().starsCount, 6);
    EXPECT_EQ(round.Label(), "X 6");
    EXPECT_FALSE(star.activeSelf());
    ASSERT_EQ(prefs.Writes("stars_count"), 1);
    EXPECT_EQ(round.platform.prefs.GetInt("stars_count"), 6);
    const auto counted = round.recorder.Of("stars", mark);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_NEAR(counted[0].time - hitAt, 1.0, kFrame);
    EXPECT_EQ(round.recorder.Count("sound", "PlayStarsSound", mark), 1);
    EXPECT_TRUE(round.wallet().starBlink->activeSelf());
    round.game->Seconds(1.05f);
    EXPECT_FALSE(round.wallet().starBlink->activeSelf());
}

TEST(StarsFlight, AWalletAtTheLargestCountStaysThere) {
    // A hand-edited profile: the next star would wrap the count round to the most negative.
    constexpr int kMost = std::numeric_limits<int>::max();
    StarRound round(kMost - 10);
    round.wallet().AddStars(20);  // a reward of twenty
    round.game->Seconds(2.0f);
    EXPECT_EQ(round.wallet().starsCount, kMost);
    EXPECT_EQ(round.platform.prefs.GetInt("stars_count"), kMost);
    ASSERT_TRUE(round.WaitForStarTarget());
    ASSERT_EQ(round.player->ShootStanding(0.6f), Outcome::Hit);
    round.game->Seconds(1.1f);
    EXPECT_EQ(round.wallet().starsCount, kMost);
    EXPECT_EQ(round.Label(), "X " + std::to_string(kMost));
    EXPECT_EQ(round.game->refs().gameManager->starsCount, kMost);
    EXPECT_EQ(round.platform.prefs.GetInt("stars_count"), kMost);
}

TEST(StarsFlight, TwoStarTargetsHitWithinASecondFlyTwoStars) {
    StarRound round(0);
    const game::TargetSpawner& s = *round.game->refs().spawner;
    // A bull's-eye on a star target makes the next target draw too; at a score of 15 or less
    // that one glides to the middle, so a stone can be on its way there before it stands.
    const glm::vec3 middle(s.midX, s.midY, s.z - 0.6f);
    bool done = false;
    for (int attempt = 0; attempt < 3 && !done; ++attempt) {
        ASSERT_TRUE(round.WaitForStarTarget());
        const std::size_t mark = round.recorder.Mark();
        const int before = round.wallet().starsCount;
        ASSERT_EQ(round.player->ShootStanding(0.0f), Outcome::Centre);
        // A low score keeps the next target coming to the middle.
        round.game->refs().scoreManager->score = 0;
        const double firstAt = round.recorder.First("popup", {}, mark)->time;
        // The second stone is to arrive 0.95 s after the first hit, just after the next target
        // has come to a stand (0.5 s + its 0.4 s glide).
        const glm::vec2 pull = round.game->AimAt(middle);
        const float wait = 0.95f - rounds::Player::PullSeconds() - round.player->FlightSeconds(pull, middle.z);
        round.game->Seconds(wait);
        const std::size_t secondMark = round.recorder.Mark();
        const Outcome second = round.player->ShootAt(middle);
        const auto made = round.recorder.Of("target", mark);
        ASSERT_EQ(made.size(), 1u);
        if (made[0].extra == 0) continue;  // this draw gave no star: try with another pair
        ASSERT_TRUE(second == Outcome::Centre || second == Outcome::Hit) << rounds::OutcomeName(second);
        const double secondAt = round.recorder.First("popup", {}, secondMark)->time;
        ASSERT_LT(secondAt - firstAt, 1.0);
        done = true;

        // Both stars are in the air; each is hidden, and counted, a second after its own hit.
        EXPECT_EQ(round.Flying().size(), 2u);
        EXPECT_EQ(round.wallet().starsCount, before);
        round.game->Seconds(static_cast<float>(firstAt + 1.0 - round.game->scene().time().time) + 0.01f);
        EXPECT_EQ(round.Flying().size(), 1u);
        EXPECT_EQ(round.wallet().starsCount, before + 1);
        round.game->Seconds(1.0f);
        EXPECT_EQ(round.Flying().size(), 0u);
        EXPECT_EQ(round.wallet().starsCount, before + 2);
        EXPECT_EQ(round.Label(), "X " + std::to_string(before + 2));
        const auto counted = round.recorder.Of("stars", mark);
        ASSERT_EQ(counted.size(), 2u);
        EXPECT_NEAR(counted[0].time - firstAt, 1.0, kFrame);
        EXPECT_NEAR(counted[1].time - secondAt, 1.0, kFrame);
        EXPECT_EQ(round.platform.prefs.GetInt("stars_count"), before + 2);
    }
    EXPECT_TRUE(done) << "no pair of star targets came";
}

}  // namespace
