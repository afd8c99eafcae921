// The pull as a player sees it, through a real press, drag and release on the pouch: the frame
// and the fork stay put, the bands run from the fork's tie points to the pouch's and lengthen and
// thin with the drag, the leather stretches along the pull, and a stone sits in the pouch from
// the moment a shot can be made until the release, when the stone that flies leaves from there.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/input/input_system.h"
#include "engine/render/line_renderer.h"
#include "game/foundation/game_manager.h"
#include "game/round/projectile.h"
#include "game/scene/scene_parts.h"
#include "game/scene/scene_values.h"
#include "tests/support/game_harness.h"

namespace {

namespace sv = game::scene_values;
using test_support::GameHarness;

class PullLook : public ::testing::Test {
protected:
    game::Projectile& sling() const { return *game.refs().projectile; }
    const game::SlingshotLook& look() const { return *sling().gameObject().GetComponent<game::SlingshotLook>(); }
    engine::GameObject& loadedStone() const { return *look().loadedStone; }
    const engine::Transform& frame() const { return *sling().transform().parent(); }
    glm::vec3 FrameFromCamera() const {
        return frame().position() - game.refs().camera->transform().position();
    }

    test_support::TestPlatform platform;
    GameHarness game{platform};
};

TEST_F(PullLook, TheBandsAndPouchStretchTheFrameStaysAndTheStoneSitsInThePouchUntilTheRelease) {
    game.Frames(3);
    // On the menu no shot can be made: the pouch is empty.
    EXPECT_FALSE(loadedStone().activeSelf());
    game.refs().gameManager->SetMode(game::Constants::MODE_TIME);
    game.Play();
    game.Seconds(0.6f);
    ASSERT_TRUE(look().loaded());
    ASSERT_TRUE(loadedStone().activeInHierarchy());
    const glm::vec3 frameAt = FrameFromCamera();
    const glm::vec3 tieLeft = sling().leftRig->position();
    const glm::vec3 inPouch = loadedStone().transform().position() - sling().transform().position();
    EXPECT_EQ(sling().leftRubber->endWidth, sv::RUBBER_WIDTH);

    engine::InputSystem& input = *game.refs().input;
    const glm::vec2 start = game.PouchOnScreen();
    input.PointerDown(0, start);
    game.Frames(1);
    struct Step {
        float band, width, stretch;
    };
    std::vector<Step> steps;
    for (int i = 1; i <= 10; ++i) {
        input.PointerMove(0, start + glm::vec2(-25.0f, -60.0f) * static_cast<float>(i));
        game.Frames(1);
        const engine::LineRenderer& band = *sling().leftRubber;
        // The band runs from the fork's tie point to the pouch's, as they are this frame.
        EXPECT_EQ(band.GetPosition(0), sling().leftRig->position());
        EXPECT_EQ(band.GetPosition(1), sling().leftSide->position());
        EXPECT_EQ(sling().leftRig->position(), tieLeft);
        EXPECT_LT(glm::length(FrameFromCamera() - frameAt), 1e-6f);
        // The stone rides in the pouch: on the screen it overlaps the leather.
        EXPECT_TRUE(loadedStone().activeInHierarchy());
        EXPECT_LT(glm::length(loadedStone().transform().position() - sling().transform().position() - inPouch), 1e-5f);
        const glm::vec3 stone = loadedStone().transform().position(), pouch = sling().transform().position();
        const float stoneRadius = glm::length(game.ScreenOf(stone + glm::vec3(sv::STONE_RADIUS, 0.0f, 0.0f)) - game.ScreenOf(stone));
        const float pouchHalf = glm::length(game.ScreenOf(pouch + glm::vec3(0.0f, 0.1f, 0.0f)) - game.ScreenOf(pouch));
        EXPECT_LT(glm::length(game.ScreenOf(stone) - game.ScreenOf(pouch)), stoneRadius + pouchHalf * 0.5f);
        steps.push_back({glm::length(band.GetPosition(1) - band.GetPosition(0)), band.endWidth,
                         look().pouchLook->localScale.y});
    }
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i].band, steps[i - 1].band) << i;
        EXPECT_LE(steps[i].width, steps[i - 1].width) << i;
        EXPECT_GE(steps[i].stretch, steps[i - 1].stretch) << i;
    }
    EXPECT_LT(steps.back().width, sv::RUBBER_WIDTH * 0.7f);
    EXPECT_GE(steps.back().width, sv::RUBBER_WIDTH * sv::RUBBER_MIN_WIDTH_SCALE);
    EXPECT_GT(steps.back().stretch, 1.2f);
    EXPECT_LT(look().pouchLook->localScale.x, 1.0f);
    // Pulled down and to the left, the leather lies across the pull: turned clockwise.
    EXPECT_LT(glm::eulerAngles(look().pouchLook->localRotation).z, -0.1f);

    const glm::vec3 lastInPouch = loadedStone().transform().position();
    const glm::vec3 pouchAtRelease = sling().transform().position();
    input.PointerUp(0, start + glm::vec2(-250.0f, -600.0f));
    game.Frames(1);
    ASSERT_NE(sling().projectileObject, nullptr);
    EXPECT_TRUE(sling().projectileObject->activeSelf());
    EXPECT_FALSE(loadedStone().activeSelf());  // one stone: the one that flies
    // The stone that flies starts where the rules put it, a little beyond the leather: on the
    // screen a step from where it lay along the way it goes on flying, never back or aside.
    engine::GameObject& stone = *sling().projectileObject;
    const glm::vec3 flying = stone.transform().position();
    EXPECT_LT(glm::length(flying - (pouchAtRelease + sling().forceVectorCorr)), 1e-5f);
    game.Frames(1);
    const glm::vec2 step = game.ScreenOf(flying) - game.ScreenOf(lastInPouch);
    const glm::vec2 onward = game.ScreenOf(stone.transform().position()) - game.ScreenOf(flying);
    EXPECT_GT(glm::dot(glm::normalize(step), glm::normalize(onward)), 0.9f);
    EXPECT_LT(glm::length(step), glm::length(onward));

    // The pouch springs back; the next stone lies in it once it has settled.
    game.Seconds(sv::RELOAD_SECONDS * 0.5f);
    EXPECT_FALSE(loadedStone().activeSelf());
    game.Seconds(1.0f);
    EXPECT_TRUE(loadedStone().activeSelf());
    EXPECT_NEAR(look().pouchLook->localScale.y, 1.0f, 0.02f);
    EXPECT_NEAR(sling().leftRubber->endWidth, sv::RUBBER_WIDTH, sv::RUBBER_WIDTH * 0.03f);
    EXPECT_LT(glm::length(FrameFromCamera() - frameAt), 1e-6f);
}

TEST_F(PullLook, TheForksWrapsLookWhereTheBandsAreTiedAndNoBandComesNearer) {
    game.Frames(3);
    const engine::Transform& camera = game.refs().camera->transform();
    const engine::Transform* fork = nullptr;
    for (const engine::Transform* child : frame().children())
        if (child->gameObject().name() == "Fork") fork = child;
    ASSERT_NE(fork, nullptr);
    // On the line of sight through the middle of the tie points, as much smaller as it is nearer.
    const glm::vec3 ties = (sling().leftRig->position() + sling().rightRig->position()) * 0.5f;
    const glm::vec3 toTies = ties - camera.position();
    const glm::vec3 toFork = fork->position() - camera.position();
    EXPECT_LT(glm::length(glm::cross(glm::normalize(toTies), glm::normalize(toFork))), 1e-5f);
    EXPECT_NEAR(fork->localScale.x, glm::length(toFork) / glm::length(toTies), 1e-5f);
    // Nearer than the middle of a band at the farthest a finger can bring the pouch.
    EXPECT_LT(toFork.z, (toTies.z + sv::SLINGSHOT_LOCAL.z * 0.5f) * 0.5f);
}

}  // namespace
