/*
 * Plays one round through the harness, from the main panel to a shot at the middle of the spawn
 * area, and prints the bounds, the aim, the score, the events and the log. The one expectation
 * written here is that the main panel is up; the rest is output to read.
 */
#include <gtest/gtest.h>

#include "game/foundation/game_manager.h"
#include "game/round/projectile.h"
#include "game/round/score_manager.h"
#include "game/targets/target_spawner.h"
#include "tests/support/game_harness.h"

namespace {

using namespace test_support;

TEST(GameSceneSmoke, OpensOnTheMainPanelAndPlaysARound) {
    // Stands before the platform and the harness, so that lines logged while they are built are
    // printed at the end too.
    platform::ScopedLogCapture log;
    TestPlatform platform;
    GameHarness game(platform);
    EventRecorder events;
    game.Frames(3);
    ASSERT_TRUE(game.scene().FindByName("MainPanel")->activeSelf());
    game.Play();
    game.Seconds(1.0f);
    auto* spawner = game.refs().spawner;
    std::printf("bounds %f %f %f %f mid %f %f\n", spawner->minX, spawner->maxX, spawner->minY, spawner->maxY,
                spawner->midX, spawner->midY);
    glm::vec2 pouch = game.PouchOnScreen();
    std::printf("pouch on screen %f %f\n", pouch.x, pouch.y);
    const glm::vec2 aim = game.AimAt(glm::vec3(spawner->midX, spawner->midY, 5.0f));
    std::printf("aim %f %f\n", aim.x, aim.y);
    game.Pull(aim);
    game.Seconds(1.0f);
    std::printf("score %d events", game.refs().scoreManager->score);
    for (int id : events.ids) std::printf(" %d", id);
    std::printf("\n");
    for (auto& l : log.lines) std::printf("log: %s\n", l.text.c_str());
}

}  // namespace
