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
    const auto& panel = *game.scene().FindByName("SettingsPanel")->GetComponent<engine::Image>();
    EXPECT_EQ(panel.sprite->texture->path, "art/ui/panel_window.svg");
    EXPECT_EQ(panel.type, engine::ImageType::Sliced);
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
    auto centre = [&](const char* name) {
        return platform.scene().FindByName(name)->GetComponent<engine::RectTransform>()->ScreenCenter();
    };
    // hud.json: the pause button 96 and 121 in from the top-right corner, the stones 242 under
    // the top's middle, the stars counter 190 and 112 in from the top-left.
    EXPECT_NEAR(glm::distance(centre("PauseButton"), glm::vec2(1080.0f - 96.0f, 2400.0f - 121.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(centre("StonesPanel"), glm::vec2(540.0f, 2400.0f - 242.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::distance(centre("StarsPanel"), glm::vec2(190.0f, 2400.0f - 112.0f)), 0.0f, 1e-3f);
    // A wide window: the reference fits its height, and the HUD still sits at its corners.
    platform.session.screen().SetResolution(1920, 1080);
    const float k = 1080.0f / 1920.0f;
    EXPECT_NEAR(glm::distance(centre("PauseButton"), glm::vec2(1920.0f - 96.0f * k, 1080.0f - 121.0f * k)), 0.0f,
                1e-3f);
}

// The welcome panel's hand presses where the pouch is, on a 9:16 phone and on taller ones: both
// keep to the same share of the screen's height.
TEST(SceneUi, TheWelcomeHandPressesThePouchOnEveryPhone) {
    for (const glm::ivec2 size : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2340), glm::ivec2(1080, 2520)}) {
        SCOPED_TRACE(std::to_string(size.y));
        TestPlatform platform;
        GameHarness game(platform, /*firstStart=*/true);
        platform.session.screen().SetResolution(size.x, size.y);  // before the camera frames the field
        game.Frames(2);
        const engine::GameObject& hand = *game.scene().FindByName("WelcomeHand");
        ASSERT_TRUE(hand.activeInHierarchy());
        // The fingertip: the kit's pivot of the hand (0.39, 0.054 from the top-left).
        const engine::RectTransform& rect = *hand.GetComponent<engine::RectTransform>();
        const engine::UiRect r = rect.rect();
        const glm::vec2 tip = rect.LocalToScreen().Apply({r.min.x + 0.39f * r.size().x, r.max.y - 0.054f * r.size().y});
        const float scale = static_cast<float>(size.x) / 1080.0f;
        EXPECT_LT(glm::distance(tip, game.PouchOnScreen()), 40.0f * scale) << tip.x << ", " << tip.y << " vs "
                                                                          << game.PouchOnScreen().x << ", "
                                                                          << game.PouchOnScreen().y;
    }
}

}  // namespace
