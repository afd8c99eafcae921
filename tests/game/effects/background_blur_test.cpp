// The menus' blur on the real scene: on whenever the main panel is up, off during a round; on
// a 1080 × 1920 screen it works on 270 × 480 textures and gives back, within the frame, every
// texture it takes.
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
    auto* renderer = dynamic_cast<engine::NullRenderer*>(game.refs().renderer);
    ASSERT_NE(renderer, nullptr);
    const auto& blur = *game.refs().camera->gameObject().GetComponent<game::SimpleBlur>();
    const int perFrame = blur.Iterations + 2;  // down, the passes, up
    ASSERT_EQ(blur.DownRes, 2);

    // The launch opens on the panel one frame in, over the blurred scene.
    game.Frames(1);
    EXPECT_FALSE(blur.enabled());
    game.Frames(2);
    ASSERT_TRUE(blur.enabled());
    ASSERT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());
    for (int i = 0; i < 3; ++i) {
        const int blits = renderer->blits;
        game.Frames(1);
        EXPECT_EQ(renderer->blits - blits, perFrame);
        EXPECT_EQ(renderer->lastTemporaryWidth, 270);
        EXPECT_EQ(renderer->lastTemporaryHeight, 480);
        EXPECT_EQ(renderer->temporariesInUse, 0);
    }
    EXPECT_LE(renderer->peakTemporaries, 2);

    // Off from the frame the round starts in.
    game.Play();
    EXPECT_FALSE(blur.enabled());
    int blits = renderer->blits;
    ASSERT_NE(player.WaitForStandingTarget(), nullptr);
    EXPECT_EQ(renderer->blits, blits);
    ASSERT_EQ(player.Miss(), Outcome::Miss);
    game.Seconds(0.9f);
    EXPECT_FALSE(blur.enabled());
    EXPECT_EQ(renderer->blits, blits);
    // On again with the panel, a second after the round's end.
    game.Seconds(0.2f);
    EXPECT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());
    EXPECT_TRUE(blur.enabled());
    blits = renderer->blits;
    game.Frames(1);
    EXPECT_EQ(renderer->blits - blits, perFrame);
    EXPECT_EQ(renderer->temporariesInUse, 0);
}

}  // namespace
