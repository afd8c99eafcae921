// The pause as a player uses it: the pause button stops everything that runs on game time (the
// clock, the targets' motion, the effects' waits, the stars in flight), the resume button lets it
// all go on from where it stood.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/render/sprite_renderer.h"
#include "game/foundation/game_manager.h"
#include "game/foundation/objects_pooler.h"
#include "game/round/add_score.h"
#include "game/round/level_controller.h"
#include "game/round/score_manager.h"
#include "game/round/target.h"
#include "game/round/timer.h"
#include "game/stars_skins/stars_manager.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using game::Constants;
using rounds::kFrame;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::PrefRecorder;
using test_support::TestPlatform;

struct PausedRound {
    explicit PausedRound(int mode) {
        game.Frames(3);
        game.refs().gameManager->SetMode(mode);
        game.Play();
    }
    engine::GameObject* Find(const char* name) { return game.scene().FindByName(name); }
    void Pause() {
        ASSERT_TRUE(game.Click("PauseButton"));
        game.Frames(1);
        EXPECT_TRUE(Find("PausedPanel")->activeSelf());
        EXPECT_FALSE(Find("PauseButton")->activeSelf());
        EXPECT_EQ(game.scene().time().timeScale, 0.0f);
    }
    void Resume() {
        ASSERT_TRUE(game.Click("ResumeButton"));
        EXPECT_FALSE(Find("PausedPanel")->activeSelf());
        EXPECT_TRUE(Find("PauseButton")->activeSelf());
        EXPECT_EQ(game.scene().time().timeScale, 1.0f);
    }

    TestPlatform platform;
    GameHarness game{platform};
    EventRecorder events;
    rounds::Recorder recorder{platform};
    rounds::Player player{game, events};
};

TEST(MenusPause, TheClockAndTheTargetStandStillWhilePaused) {
    PausedRound round(Constants::MODE_TIME);
    game::Timer& timer = *round.game.refs().timer;
    // The first target is caught on its glide into the field.
    for (int i = 0; i < 60 && round.recorder.Of("target").empty(); ++i) round.game.Frames(1);
    ASSERT_NE(round.player.Target(), nullptr);
    engine::GameObject& target = *round.player.Target();
    round.game.Frames(5);
    const glm::vec3 before = target.transform().localPosition;
    round.game.Frames(1);
    ASSERT_NE(target.transform().localPosition, before) << "the target glides in";

    const std::size_t mark = round.recorder.Mark();
    round.Pause();
    EXPECT_EQ(round.recorder.Count("sound", "PauseMonsterSound", mark), 1);
    const int value = timer.timerValue;
    const rounds::Report shown = round.recorder.Of("timer").back();
    const glm::vec3 at = target.transform().localPosition;
    round.game.Seconds(5.0f);
    EXPECT_EQ(timer.timerValue, value);
    EXPECT_TRUE(round.recorder.Of("timer", mark).empty());
    EXPECT_EQ(target.transform().localPosition, at);

    // Resumed, the target goes on at once, and the clock takes its next step one second of game
    // time after the last one, the paused seconds added.
    round.Resume();
    round.game.Frames(2);  // the glide places the target before it advances its own clock
    EXPECT_NE(target.transform().localPosition, at);
    round.game.Seconds(1.0f);
    const auto next = round.recorder.Of("timer", mark);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].text, "00:59");
    EXPECT_EQ(shown.text, "01:00");
    EXPECT_NEAR(next[0].time - shown.time, 1.0, kFrame);
    EXPECT_GT(next[0].elapsed - shown.elapsed, 5.9);
}

TEST(MenusPause, EffectsAndStarsWaitForTheResume) {
    PausedRound round(Constants::MODE_ENDLESS);
    game::StarsManager& wallet = *round.game.refs().starsManager;
    // Bull's-eyes until a star target stands (each makes the next target draw).
    engine::GameObject* target = nullptr;
    for (int i = 0; i < 4; ++i) {
        target = round.player.WaitForStandingTarget();
        ASSERT_NE(target, nullptr);
        if (target->GetComponent<game::Target>()->HasBonus()) break;
        ASSERT_EQ(round.player.ShootStanding(0.0f), Outcome::Centre);
        target = nullptr;
    }
    ASSERT_NE(target, nullptr) << "no star target came";
    const int stars = wallet.starsCount;
    const std::size_t mark = round.recorder.Mark();
    ASSERT_EQ(round.player.ShootStanding(0.0f), Outcome::Centre);
    const double hitAt = round.recorder.First("popup", {}, mark)->time;
    engine::GameObject* popup = &round.game.refs().levelController->addScore->gameObject();
    engine::GameObject* star = round.game.refs().starsManager->star;
    ASSERT_NE(star, nullptr);
    ASSERT_TRUE(star->activeSelf());
    round.game.Seconds(0.3f);

    PrefRecorder prefs(round.platform.prefs);
    round.Pause();
    const glm::vec3 starAt = star->transform().localPosition;
    const glm::vec3 starScale = star->transform().localScale;
    const float starAlpha = star->GetComponent<engine::SpriteRenderer>()->color.a;
    const glm::vec3 popupAt = popup->transform().localPosition;
    const std::size_t paused = round.recorder.Mark();
    round.game.Seconds(3.0f);
    // Nothing that waits on game time has moved: the pop-up and the star are still up, the
    // star has not moved, grown or faded in, nothing was counted, no next target came.
    EXPECT_TRUE(popup->activeSelf());
    EXPECT_EQ(popup->transform().localPosition, popupAt);
    EXPECT_TRUE(star->activeSelf());
    EXPECT_EQ(star->transform().localPosition, starAt);
    EXPECT_EQ(star->transform().localScale, starScale);
    EXPECT_EQ(star->GetComponent<engine::SpriteRenderer>()->color.a, starAlpha);
    EXPECT_EQ(wallet.starsCount, stars);
    EXPECT_EQ(prefs.Writes("stars_count"), 0);
    EXPECT_TRUE(round.recorder.Of("target", paused).empty());

    // Resumed: the next target comes 0.5 s, the pop-up goes and the star is counted 1 s after
    // the hit, in game time.
    round.Resume();
    round.game.Seconds(1.0f);
    EXPECT_FALSE(popup->activeSelf());
    EXPECT_FALSE(star->activeSelf());
    EXPECT_EQ(wallet.starsCount, stars + 1);
    EXPECT_EQ(prefs.Writes("stars_count"), 1);
    const auto made = round.recorder.Of("target", paused);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(made[0].time - hitAt, 0.5, kFrame);
    const auto counted = round.recorder.Of("stars", paused);
    ASSERT_EQ(counted.size(), 1u);
    EXPECT_NEAR(counted[0].time - hitAt, 1.0, kFrame);
    EXPECT_GT(counted[0].elapsed - hitAt, 3.9);
}

}  // namespace
