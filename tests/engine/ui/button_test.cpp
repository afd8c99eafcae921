// Button taps: refused while the button is not up; a one-tap button takes its first tap only,
// until its object is shown again.
#include "engine/ui/widgets.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"

namespace {

// Builds a scene with a button under a panel and counts the taps that reach onClick, so the tests
// can hide the button through its parent as a real screen would. Each test compares what Click
// returns with that count, which shows that a refused tap runs no handler. The handler captures
// this, so a Panel must stay where it was built.
struct Panel {
    Panel() {
        button = &scene.CreateObject("Button", &panel->transform()).AddComponent<engine::Button>();
        button->onClick = [this] { ++taps; };
    }
    // Must stay above panel, whose initializer creates its object in this scene; members are
    // initialized in declaration order.
    engine::Scene scene;
    engine::GameObject* panel = &scene.CreateObject("Panel");
    engine::Button* button = nullptr;
    int taps = 0;
};

TEST(Button, APlainButtonTakesEveryTapWhileUp) {
    Panel p;
    EXPECT_TRUE(p.button->Click());
    EXPECT_TRUE(p.button->Click());
    EXPECT_EQ(p.taps, 2);
    p.panel->SetActive(false);
    EXPECT_FALSE(p.button->Click());
    // Switched off while the panel is hidden, so once the panel is back this flag alone explains
    // the refusal.
    p.button->interactable = false;
    p.panel->SetActive(true);
    EXPECT_FALSE(p.button->Click());
    EXPECT_EQ(p.taps, 2);
}

TEST(Button, AOneTapButtonWaitsUntilItsPanelIsShownAgain) {
    Panel p;
    p.button->oneTapPerShowing = true;
    EXPECT_TRUE(p.button->Click());
    EXPECT_FALSE(p.button->Click());
    EXPECT_FALSE(p.button->Click());
    EXPECT_TRUE(p.button->tapped());
    EXPECT_EQ(p.taps, 1);
    p.scene.Tick(0.1f);
    EXPECT_FALSE(p.button->Click()) << "frames alone do not re-arm it";
    p.panel->SetActive(false);
    p.panel->SetActive(true);
    // Showing the panel has already cleared the mark, before any new tap.
    EXPECT_FALSE(p.button->tapped());
    EXPECT_TRUE(p.button->Click());
    EXPECT_EQ(p.taps, 2);
}

}  // namespace
