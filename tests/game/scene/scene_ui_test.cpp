// The game's UI as the scene builds it: the kit's pictures with their 9-slice frames from the
// kit's manifest, a button that shows its pressed picture while held, and the HUD at the screen's
// edges on a taller phone.
#include <gtest/gtest.h>

#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "tests/support/game_harness.h"

namespace {

using test_support::GameHarness;
using test_support::TestPlatform;

TEST(SceneUi, ButtonsAndPanelsAreTheKitsSlicedPictures) {
    TestPlatform platform;
    GameHarness game(platform);
    game.Frames(3);
    engine::GameObject& play = *game.scene().FindByName("PlayButton");
    const auto& image = *play.GetComponent<engine::Image>();
    ASSERT_NE(image.sprite, nullptr);
    ASSERT_NE(image.sprite->texture, nullptr);
    EXPECT_EQ(image.sprite->texture->path, "art/ui/button.svg");
    EXPECT_EQ(image.type, engine::ImageType::Sliced);
    // kit.json: "slice": [100, 80, 100, 100], left, top, right, bottom.
    EXPECT_EQ(image.sprite->border, glm::vec4(100.0f, 100.0f, 100.0f, 80.0f));
    const auto& panel = *game.scene().FindByName("MainPanel")->GetComponent<engine::Image>();
    EXPECT_EQ(panel.sprite->texture->path, "art/ui/panel_window.svg");
    EXPECT_EQ(panel.sprite->border, glm::vec4(64.0f, 80.0f, 64.0f, 210.0f));

    // Held, the button shows its pressed picture; let go on it, it is a tap.
    auto& button = *play.GetComponent<engine::Button>();
    const glm::vec2 at = button.rectTransform()->ScreenCenter();
    game.refs().input->PointerDown(3, at);
    game.Frames(1);
    ASSERT_EQ(button.state(), engine::Selectable::State::Pressed);
    EXPECT_EQ(button.look().sprite->texture->path, "art/ui/button_pressed.svg");
    game.refs().input->PointerUp(3, at);
    game.Frames(1);
    EXPECT_EQ(button.clicks(), 1u);
}

TEST(SceneUi, TheHudKeepsToTheEdgesOfATallerScreen) {
    TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(1080, 2400);
    game::GameScene built(platform.scene());
    platform.scene().Tick(1.0f / 60);
    const auto* pause = platform.scene().FindByName("PauseButton")->GetComponent<engine::RectTransform>();
    const auto* stones = platform.scene().FindByName("StonesPanel")->GetComponent<engine::RectTransform>();
    const auto* welcome = platform.scene().FindByName("WelcomePanel")->GetComponent<engine::RectTransform>();
    EXPECT_NEAR(glm::distance(pause->ScreenCenter(), glm::vec2(980.0f, 2300.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(stones->ScreenCenter(), glm::vec2(140.0f, 2180.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(welcome->ScreenCenter(), glm::vec2(540.0f, 460.0f)), 0.0f, 1e-3f);
    // A wide window: the reference fits its height, and the HUD still sits at its corners.
    platform.session.screen().SetResolution(1920, 1080);
    const float k = 1080.0f / 1920.0f;
    EXPECT_NEAR(glm::distance(pause->ScreenCenter(), glm::vec2(1920.0f - 100.0f * k, 1080.0f - 100.0f * k)), 0.0f,
                1e-3f);
}

}  // namespace
