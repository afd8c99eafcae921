// The animations as a player sees them in the real scene, headless, through real pulls and taps:
// the hit's four frames for the length the game waits, each target showing its monster's look
// and moving on its own, the bunny's death, the main panel coming and going, the clock's bonus
// jump, the record look; and every one of them back as built once it is over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/core/name_ids.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"
#include "game/menus/menu_controller.h"
#include "game/round/bonus.h"
#include "game/round/bunny.h"
#include "game/round/level_controller.h"
#include "game/round/score_manager.h"
#include "game/round/stone_manager.h"
#include "game/round/target.h"
#include "game/round/timer.h"
#include "tests/game/round/rounds_scenario.h"
#include "tests/support/game_harness.h"

namespace {

using game::Constants;
using rounds::Outcome;
using test_support::GameHarness;

const std::string& ImageOf(const engine::GameObject& o) { return o.GetComponent<engine::SpriteRenderer>()->sprite->texture->path; }

class AnimationPlay : public ::testing::Test {
protected:
    void StartRound(int mode) {
        game.Frames(3);
        game.refs().gameManager->SetMode(mode);
        game.Play();
        game.Seconds(0.6f);
    }
    const game::GameSceneRefs& refs() const { return game.refs(); }
    // Whole frames a wait of `seconds` takes.
    static int FramesOf(float seconds) { return static_cast<int>(seconds / GameHarness::kDt + 0.5f); }

    test_support::TestPlatform platform;
    GameHarness game{platform};
    test_support::EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

TEST_F(AnimationPlay, TheHitShowsItsFourFramesForTheLengthTheGameWaits) {
    StartRound(Constants::MODE_ENDLESS);
    for (int shot = 0; shot < 2; ++shot) {  // a fresh clone, then one used before
        SCOPED_TRACE(shot);
        const Outcome outcome = player.ShootStanding(0.6f);
        ASSERT_TRUE(outcome == Outcome::Hit || outcome == Outcome::Centre) << rounds::OutcomeName(outcome);
        engine::GameObject* hit = refs().levelController->hitAnimation;
        ASSERT_NE(hit, nullptr);
        const float length = refs().levelController->hitClip->length;
        std::vector<std::string> frames;
        int shown = 1;  // the frame of the hit
        float lastAlpha = 1.0f;
        while (hit->activeSelf() && shown < 200) {
            const std::string& image = ImageOf(*hit);
            if (frames.empty() || frames.back() != image) frames.push_back(image);
            lastAlpha = hit->GetComponent<engine::SpriteRenderer>()->color.a;
            game.Frames(1);
            ++shown;
        }
        EXPECT_EQ(frames, (std::vector<std::string>{"art/effects/hit_1.svg", "art/effects/hit_2.svg",
                                                    "art/effects/hit_3.svg", "art/effects/hit_4.svg"}));
        EXPECT_NEAR(shown, FramesOf(length), 1);
        EXPECT_LT(lastAlpha, 0.15f);  // it had faded out by the time it went
        // Put back as built for its next use.
        EXPECT_EQ(ImageOf(*hit), "art/effects/hit_1.svg");
        EXPECT_EQ(hit->transform().localScale, glm::vec3(1.0f));
        EXPECT_EQ(hit->GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
        game.Seconds(0.6f);
    }
}

TEST_F(AnimationPlay, EachTargetShowsItsMonstersLookAndMovesOnItsOwn) {
    StartRound(Constants::MODE_ENDLESS);
    int seen = 0;
    for (int shot = 0; shot < 5; ++shot) {
        SCOPED_TRACE(shot);
        engine::GameObject* target = player.WaitForStandingTarget();
        ASSERT_NE(target, nullptr);
        const rounds::Report made = recorder.Of("target").back();
        ASSERT_GE(made.value, 1);
        char look[40];
        std::snprintf(look, sizeof look, "art/targets/monster_%02d.svg", made.value);
        engine::GameObject& body = target->GetComponent<game::Target>()->spriteRenderer->gameObject();
        ASSERT_EQ(body.name(), "Look");
        EXPECT_EQ(ImageOf(body), look);
        // Alive while it stands: the look moves, the target and its volumes stay put.
        const glm::vec3 place = target->transform().position();
        bool moved = false;
        const glm::vec3 p0 = body.transform().localPosition, s0 = body.transform().localScale;
        const glm::quat r0 = body.transform().localRotation;
        const float a0 = body.GetComponent<engine::SpriteRenderer>()->color.a;
        for (int i = 0; i < 60 && !moved; ++i) {
            game.Frames(1);
            const engine::Transform& t = body.transform();
            moved = t.localPosition != p0 || t.localScale != s0 || t.localRotation != r0 ||
                    body.GetComponent<engine::SpriteRenderer>()->color.a != a0;
        }
        EXPECT_TRUE(moved);
        EXPECT_EQ(target->transform().position(), place);
        const Outcome outcome = player.ShootAt(target->transform().position() + glm::vec3(0.6f, 0.0f, 0.0f));
        ASSERT_TRUE(outcome == Outcome::Hit || outcome == Outcome::Centre) << rounds::OutcomeName(outcome);
        // A hidden target's look is back at rest for whatever monster it shows next.
        EXPECT_EQ(body.transform().localPosition, glm::vec3(0.0f));
        EXPECT_EQ(body.transform().localScale, glm::vec3(1.0f));
        ++seen;
    }
    EXPECT_EQ(seen, 5);
}

TEST_F(AnimationPlay, TheBunnyWincesFallsAndFadesForTheLengthOfItsDeath) {
    StartRound(Constants::MODE_BUNNY);
    engine::GameObject& body = *refs().bunnyScript->bunny;
    // At ease it blinks now and then.
    bool blinked = false;
    for (int i = 0; i < FramesOf(2.5f) && !blinked; ++i) {
        game.Frames(1);
        blinked = ImageOf(body) == "art/field/bunny_blink.svg";
    }
    EXPECT_TRUE(blinked);

    ASSERT_EQ(player.ShootAt(body.transform().position()), Outcome::Bunny);
    std::vector<std::string> looks;
    int shown = 1;
    float lastAlpha = 1.0f;
    while (body.activeSelf() && shown < 300) {
        if (looks.empty() || looks.back() != ImageOf(body)) looks.push_back(ImageOf(body));
        lastAlpha = body.GetComponent<engine::SpriteRenderer>()->color.a;
        game.Frames(1);
        ++shown;
    }
    EXPECT_EQ(looks, (std::vector<std::string>{"art/field/bunny_hurt.svg", "art/field/bunny_ko.svg"}));
    EXPECT_NEAR(shown, FramesOf(refs().levelController->bunnDieClip->length), 1);
    EXPECT_LT(lastAlpha, 0.15f);

    // The next bunny round has the bunny back on its feet.
    game.Seconds(1.5f);
    game.Play();
    game.Frames(2);
    ASSERT_TRUE(body.activeInHierarchy());
    EXPECT_EQ(refs().bunnyScript->bunnyAnim->GetCurrentAnimatorStateInfo(0).shortNameHash,
              engine::AnimationHash("BunnyIdle1"));
    EXPECT_EQ(ImageOf(body), "art/field/bunny_idle.svg");
    EXPECT_EQ(body.GetComponent<engine::SpriteRenderer>()->color.a, 1.0f);
    EXPECT_NEAR(body.transform().localPosition.y, 0.0f, 0.03f);
}

TEST_F(AnimationPlay, TheMainPanelGrowsInAndDropsAwayForTheLengthOfItsExit) {
    game.Frames(2);
    engine::GameObject& panel = *refs().menuController->mainPanel;
    ASSERT_TRUE(panel.activeSelf());
    // Drawn from its first frame as its clip starts, small and clear, then coming up.
    EXPECT_LT(panel.transform().localScale.x, 0.9f);
    // The whole panel fades as one: its group's colour.
    EXPECT_EQ(panel.GetComponent<engine::CanvasGroup>()->color.a, 0.0f);
    game.Frames(6);
    EXPECT_GT(panel.transform().localScale.x, 0.9f);
    EXPECT_GT(panel.GetComponent<engine::CanvasGroup>()->color.a, 0.2f);
    game.Seconds(0.5f);
    EXPECT_EQ(panel.transform().localScale, glm::vec3(1.0f));

    const std::size_t mark = recorder.Mark();
    game.Play();
    const double played = game.scene().time().time;
    game.Seconds(0.2f);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_LT(panel.transform().localPosition.y, 0.0f);  // dropping
    EXPECT_LT(panel.transform().localScale.x, 1.0f);
    game.Seconds(0.4f);
    ASSERT_FALSE(panel.activeSelf());
    double goneAt = -1.0;
    for (const rounds::Report& r : recorder.Of("panel", mark))
        if (r.text == "mainPanel" && r.value == 0 && goneAt < 0.0) goneAt = r.time;
    ASSERT_GE(goneAt, 0.0);
    EXPECT_NEAR(goneAt - played, refs().menuController->mainPanelClip->length, rounds::kFrame);
    // Put back for its next showing.
    EXPECT_EQ(panel.transform().localPosition, glm::vec3(0.0f));
    EXPECT_EQ(panel.GetComponent<engine::CanvasGroup>()->color.a, 1.0f);
}

TEST_F(AnimationPlay, AStoneIconSpinsAwayWhenItsStoneIsSpent) {
    StartRound(Constants::MODE_ENDLESS);
    engine::GameObject& icon = *refs().stoneManager->stone1;
    ASSERT_TRUE(icon.activeSelf());
    ASSERT_EQ(player.Miss(), Outcome::Miss);
    game.Frames(FramesOf(refs().stoneManager->stoneClip->length * 0.5f));
    EXPECT_TRUE(icon.activeSelf());
    EXPECT_LT(icon.transform().localScale.x, 1.0f);
    EXPECT_NE(icon.transform().localRotation, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    game.Seconds(refs().stoneManager->stoneClip->length * 0.5f + 0.05f);
    EXPECT_FALSE(icon.activeSelf());
    EXPECT_EQ(icon.transform().localScale, glm::vec3(1.0f));
    EXPECT_EQ(icon.GetComponent<engine::Image>()->color.a, 1.0f);
}

TEST_F(AnimationPlay, TheClockJumpsGreenAtATimeBonusAndComesBackToItself) {
    StartRound(Constants::MODE_TIME);
    engine::Text& clock = *refs().timer->timer;
    const glm::vec4 built = clock.color;
    engine::GameObject& bonus = *refs().bonus;
    bonus.transform().localPosition = glm::vec3(refs().spawner->minX + 1.0f, refs().spawner->minY + 0.5f, refs().spawner->bonusZ);
    bonus.SetActive(true);
    ASSERT_EQ(player.ShootAt(bonus.transform().position()), Outcome::Bonus);
    game.Frames(FramesOf(0.15f));
    EXPECT_GT(clock.color.g, clock.color.r);  // Leaf green
    EXPECT_GT(clock.transform().localScale.x, 1.1f);
    game.Seconds(0.5f);
    EXPECT_EQ(refs().timer->anim->GetCurrentAnimatorStateInfo(0).shortNameHash, engine::AnimationHash("Idle"));
    EXPECT_NEAR(clock.color.r, built.r, 1e-5f);
    EXPECT_NEAR(clock.color.g, built.g, 1e-5f);
    EXPECT_NEAR(clock.color.b, built.b, 1e-5f);
    EXPECT_NEAR(clock.transform().localScale.x, 1.0f, 1e-5f);
}

TEST_F(AnimationPlay, TheRecordLookPulsesGoldUntilTheNextRoundStarts) {
    StartRound(Constants::MODE_ENDLESS);  // best 0: the first point is a record
    engine::Text& score = *refs().scoreManager->scoreText;
    const glm::vec4 built = score.color;
    const Outcome outcome = player.ShootStanding(0.6f);
    ASSERT_TRUE(outcome == Outcome::Hit || outcome == Outcome::Centre);
    ASSERT_TRUE(refs().scoreManager->newRecord);
    game.Frames(12);
    EXPECT_LT(score.color.b, 0.7f);  // Star Gold
    EXPECT_GT(score.transform().localScale.x, 1.0f);
    ASSERT_EQ(player.Miss(), Outcome::Miss);  // the one stone: the round ends
    game.Seconds(1.5f);
    game.Play();
    game.Frames(1);
    EXPECT_EQ(score.color, built);
    EXPECT_EQ(score.transform().localScale, glm::vec3(1.0f));
}

}  // namespace
