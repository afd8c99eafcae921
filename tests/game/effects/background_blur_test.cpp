// The menus' blur on the real scene, drawn through the null device: on whenever the main panel
// is up, off during a round; on a 1080 × 1920 screen it works on 270 × 480 targets, gives back
// within the frame every target it takes, never samples the target it draws into, and while
// nothing behind the panel moves the last blurred picture is shown again.
#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "game/effects/random_background.h"
#include "game/scene/scene_values.h"
#include "tests/game/round/rounds_scenario.h"

namespace {

using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

TEST(BackgroundBlur, OnWithTheMainPanelOffDuringARound) {
    TestPlatform platform;
    GameHarness game(platform);
    EventRecorder events;
    rounds::Player player(game, events);
    const engine::Renderer& renderer = *game.refs().renderer;
    const engine::RendererStats& stats = renderer.stats();
    const auto& blur = *game.refs().camera->gameObject().GetComponent<game::SimpleBlur>();
    // Down, then each pass across and down, then up.
    const std::uint64_t blitsPerRun = 2 + 2 * static_cast<std::uint64_t>(blur.Iterations);
    ASSERT_EQ(blur.DownRes, 2);

    // The launch opens on the panel one frame in, over the blurred scene.
    game.Frames(1);
    EXPECT_FALSE(blur.enabled());
    EXPECT_EQ(stats.effectRuns, 0u);
    game.Frames(2);
    ASSERT_TRUE(blur.enabled());
    ASSERT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());
    EXPECT_EQ(stats.lastTemporaryWidth, 270);
    EXPECT_EQ(stats.lastTemporaryHeight, 480);
    EXPECT_EQ(stats.temporariesInUse, 0);
    EXPECT_LE(stats.peakTemporaries, 3) << "the two the blur holds and the one a separable pass draws across into";
    EXPECT_GE(stats.effectRuns, 1u);
    EXPECT_EQ(stats.blits, stats.effectRuns * blitsPerRun);

    // The field stands still behind the panel: the blurred picture is shown again, not remade.
    game.Frames(30);
    const std::uint64_t runs = stats.effectRuns, reuses = stats.effectReuses, worlds = stats.worldPasses;
    game.Frames(10);
    EXPECT_EQ(stats.effectRuns, runs);
    EXPECT_EQ(stats.effectReuses, reuses + 10);
    EXPECT_EQ(stats.worldPasses, worlds) << "no world pass while the picture behind the panel is the same";

    // Something moves behind the panel: the blur runs again in that frame.
    game.refs().camera->transform().localPosition.x += 0.01f;
    game.Frames(1);
    EXPECT_EQ(stats.effectRuns, runs + 1);
    EXPECT_EQ(stats.worldPasses, worlds + 1);
    game.refs().camera->transform().localPosition.x -= 0.01f;

    // Off from the frame the round starts in.
    game.Play();
    EXPECT_FALSE(blur.enabled());
    std::uint64_t blits = stats.blits;
    ASSERT_NE(player.WaitForStandingTarget(), nullptr);
    EXPECT_EQ(stats.blits, blits);
    ASSERT_EQ(player.Miss(), Outcome::Miss);
    game.Seconds(0.9f);
    EXPECT_FALSE(blur.enabled());
    EXPECT_EQ(stats.blits, blits);
    // On again with the panel, a second after the round's end.
    game.Seconds(0.2f);
    EXPECT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());
    EXPECT_TRUE(blur.enabled());
    EXPECT_EQ(stats.temporariesInUse, 0);
    EXPECT_EQ(stats.temporariesReclaimed, 0u);
    EXPECT_EQ(game.device().misuses(), 0u) << "no draw sampled its own target, no handle was unknown";
}

}  // namespace
