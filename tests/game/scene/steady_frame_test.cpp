// A steady frame of the real game scene draws through the device without creating anything on it
// and without a heap allocation: once a round and the main panel have been through their first
// showings, neither the menu over the blurred field nor a round of shots, hits and pop-ups makes
// a texture or a render target, every call keeps to the device's contract, and every frame whose
// texts show only glyphs already in the atlas allocates nothing (a glyph seen for the first time,
// a digit a score had not reached, costs its one entry in the atlas).
#include <gtest/gtest.h>

#include "bench/alloc_counter.h"
#include "engine/render/renderer.h"
#include "game/foundation/constants.h"
#include "game/foundation/game_manager.h"
#include "tests/game/round/rounds_scenario.h"
#include "engine/text/glyph_atlas.h"
#include "tests/engine/text/ui_font_fixture.h"

namespace {

using game::Constants;
using rounds::Outcome;
using test_support::EventRecorder;
using test_support::GameHarness;
using test_support::TestPlatform;

// Shoots the targets of a time challenge for `seconds` of game time or until the main panel is
// back, some in the centre, some off it, some past them.
void Shoot(rounds::Player& player, GameHarness& game, float seconds) {
    const double until = game.scene().time().time + seconds;
    const engine::GameObject& panel = *game.scene().FindByName("MainPanel");
    for (int shot = 0; game.scene().time().time < until && !panel.activeSelf(); ++shot) {
        if (shot % 5 == 4) {
            player.Miss();
        } else if (player.ShootStanding(shot % 2 ? 0.0f : 0.6f) == Outcome::None) {
            game.Frames(1);
        }
    }
}

TEST(SteadyFrame, MakesNoDeviceObjectAndNoAllocationOnceWarm) {
    ASSERT_TRUE(AllocationCounterInstalled());
    TestPlatform platform;
    GameHarness game(platform);
    EventRecorder events;
    events.ids.reserve(1 << 16);
    rounds::Player player(game, events);
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    engine::Renderer& renderer = *game.refs().renderer;
    renderer.SetFont(fonts->bold.get());
    const engine::RendererStats& drawn = renderer.stats();
    const engine::DeviceStats& device = game.device().stats();
    game.refs().gameManager->SetMode(Constants::MODE_TIME);

    // Warm-up: the first panel, a whole time challenge and the panel after it.
    game.Frames(3);
    game.Play();
    game.Seconds(0.5f);  // the panel has gone
    Shoot(player, game, 90.0f);
    game.Seconds(3.0f);
    ASSERT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());

    const engine::DeviceStats warm = device;
    const engine::RendererStats before = drawn;
    const std::uint64_t glyphsBefore = renderer.glyphAtlas()->stats().rasterized;
    std::uint64_t glyphsSeen = glyphsBefore;
    std::size_t steadyAllocations = 0, glyphAllocations = 0;
    int steadyFrames = 0, glyphFrames = 0;
    game.afterFrame = [&](std::size_t made) {
        const std::uint64_t glyphs = renderer.glyphAtlas()->stats().rasterized;
        if (glyphs == glyphsSeen) {
            steadyAllocations += made;
            ++steadyFrames;
        } else {
            glyphAllocations += made;
            ++glyphFrames;
        }
        glyphsSeen = glyphs;
    };

    // The menu over the blurred field, then a round with shots, hits and their pop-ups.
    game.Frames(240);
    ASSERT_TRUE(game.Click("PlayButton"));
    game.Seconds(0.5f);
    Shoot(player, game, 30.0f);

    game.afterFrame = nullptr;
    EXPECT_EQ(steadyAllocations, 0u) << "heap allocations inside " << steadyFrames << " steady frames";
    const std::uint64_t newGlyphs = renderer.glyphAtlas()->stats().rasterized - glyphsBefore;
    EXPECT_LE(glyphAllocations, newGlyphs) << "at most one allocation a new glyph";
    EXPECT_LE(newGlyphs, 20u) << "the warm-up showed most of what a round shows";
    EXPECT_GT(steadyFrames, 2000);
    EXPECT_EQ(device.texturesCreated, warm.texturesCreated);
    EXPECT_EQ(device.renderTargetsCreated, warm.renderTargetsCreated);
    EXPECT_EQ(device.texturesDestroyed, warm.texturesDestroyed);
    EXPECT_EQ(device.renderTargetsDestroyed, warm.renderTargetsDestroyed);
    EXPECT_EQ(game.device().misuses(), 0u);
    EXPECT_EQ(drawn.temporariesReclaimed, 0u);

    // And it drew: world and UI passes every frame, the blur behind the menu, text from the
    // atlas's glyphs (all of them there since the warm-up).
    EXPECT_GT(drawn.frames - before.frames, 2000u);
    EXPECT_GT(drawn.worldPasses, before.worldPasses + 1500);
    EXPECT_GT(drawn.effectReuses + drawn.effectRuns, before.effectReuses + before.effectRuns + 200);
    EXPECT_GT(device.drawCalls, warm.drawCalls + 2000);
    EXPECT_EQ(drawn.textsWithoutFont, 0);
    EXPECT_GT(renderer.glyphAtlas()->glyphCount(), 10);
    EXPECT_GT(drawn.lastWorldBatches, 0);
    EXPECT_GT(drawn.lastUiBatches, 0);
    EXPECT_GT(events.Count(Constants::EVENT_TARGET_HIT), 5);
}

}  // namespace
