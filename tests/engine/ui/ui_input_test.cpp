// UI input through the real input system: a press and a release on the same active, interactable
// button is one tap, and a press the UI takes never reaches the collider under it; the pressed and
// disabled looks; the topmost button wins; toggles flip; a drag in a scroll view moves its content
// instead of tapping, and what it clips away takes no taps.
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/input/input_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

// Writes the pointer hooks the world's collider gets.
class WorldProbe : public Component {
public:
    explicit WorldProbe(std::vector<std::string>& log) : log_(log) {}
    void OnPointerDown() override { log_.push_back("world down"); }
    void OnPointerUp() override { log_.push_back("world up"); }

private:
    std::vector<std::string>& log_;
};

class UiInputTest : public ::testing::Test {
protected:
    static constexpr glm::vec2 kCentre{540.0f, 960.0f};

    UiInputTest() {
        input.pointerLayer = &ui;
        GameObject& cam = scene.CreateObject("Camera");
        cam.SetTag("MainCamera");
        cam.AddComponent<Camera>();
        // A collider straight ahead covers the middle of the screen.
        GameObject& field = scene.CreateObject("Field");
        field.transform().localPosition = {0, 0, 10};
        field.AddComponent<SphereCollider>().radius = 3.0f;
        field.AddComponent<WorldProbe>(log);
        GameObject& root = scene.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        root.AddComponent<Canvas>();
        canvas = &root.transform();
    }
    GameObject& Ui(const char* name, Transform* parent, glm::vec2 position, glm::vec2 size) {
        GameObject& o = scene.CreateObject(name, parent ? parent : canvas);
        auto& r = o.AddComponent<RectTransform>();
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return o;
    }
    Button& MakeButton(const char* name, glm::vec2 position, Transform* parent = nullptr) {
        GameObject& o = Ui(name, parent, position, {200, 100});
        o.AddComponent<Image>();
        auto& b = o.AddComponent<Button>();
        b.onClick = [this, name] { log.push_back(std::string("click ") + name); };
        return b;
    }
    void Tap(glm::vec2 at) {
        input.PointerDown(1, at);
        input.PointerUp(1, at);
        Tick();
    }
    void Tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene.Tick(1.0f / 60);
    }

    Scene scene;
    PhysicsWorld physics{scene};
    InputSystem input{scene};
    UiSystem ui{scene};
    Transform* canvas = nullptr;
    std::vector<std::string> log;
};

TEST_F(UiInputTest, APressAndReleaseOnAButtonIsOneTapAndNeverReachesTheWorld) {
    MakeButton("Play", {0, 0});
    Tap(kCentre);
    EXPECT_EQ(log, (std::vector<std::string>{"click Play"}));
    // Beside the button the same press is the world's.
    log.clear();
    Tap(kCentre + glm::vec2(0, 200));
    EXPECT_EQ(log, (std::vector<std::string>{"world down", "world up"}));
}

TEST_F(UiInputTest, AReleaseAwayFromTheButtonIsNoTapAndShowsNoPressedLook) {
    Button& play = MakeButton("Play", {0, 0});
    input.PointerDown(0, kCentre);
    Tick();
    EXPECT_EQ(play.state(), Selectable::State::Pressed);
    EXPECT_EQ(&play.look(), &play.pressedLook);
    input.PointerMove(0, kCentre + glm::vec2(300, 0));
    Tick();
    EXPECT_EQ(play.state(), Selectable::State::Normal) << "slid off: the pressed look goes";
    input.PointerUp(0, kCentre + glm::vec2(300, 0));
    Tick();
    EXPECT_TRUE(log.empty()) << "neither a tap nor, since the UI took the press, the world's";
    // Slid off and back on before letting go: a tap.
    input.PointerDown(0, kCentre);
    input.PointerMove(0, kCentre + glm::vec2(300, 0));
    input.PointerMove(0, kCentre);
    input.PointerUp(0, kCentre);
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"click Play"}));
    EXPECT_EQ(play.state(), Selectable::State::Normal);
}

TEST_F(UiInputTest, AButtonThatIsNotInteractableOrNotUpTakesNoTap) {
    Button& play = MakeButton("Play", {0, 0});
    play.interactable = false;
    EXPECT_EQ(play.state(), Selectable::State::Disabled);
    Tap(kCentre);
    EXPECT_TRUE(log.empty()) << "it still covers the field, so the press is the UI's";
    EXPECT_FALSE(play.Click());
    play.interactable = true;
    play.gameObject().SetActive(false);
    Tap(kCentre);
    EXPECT_EQ(log, (std::vector<std::string>{"world down", "world up"})) << "a button that is not up is not there";
    EXPECT_FALSE(play.Click());
    EXPECT_EQ(play.clicks(), 0u);
}

TEST_F(UiInputTest, TheButtonOnTopTakesTheTap) {
    MakeButton("Under", {0, 0});
    GameObject& panel = Ui("Panel", nullptr, {0, 0}, {600, 600});
    MakeButton("Over", {40, 0}, &panel.transform());
    Tap(kCentre);
    EXPECT_EQ(log, (std::vector<std::string>{"click Over"}));
    // A picture that takes presses covers the button under it.
    log.clear();
    auto& veil = Ui("Veil", nullptr, {0, 0}, {1080, 1920}).AddComponent<Image>();
    veil.raycastTarget = true;
    Tap(kCentre);
    Tap(kCentre + glm::vec2(0, 500));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(ui.SelectableAt(kCentre), nullptr);
    EXPECT_TRUE(ui.TakesPress(kCentre + glm::vec2(0, 500)));
}

TEST_F(UiInputTest, AToggleFlipsOnATapAndShowsItsMark) {
    GameObject& o = Ui("Sound", nullptr, {0, 0}, {120, 120});
    o.AddComponent<Image>();
    auto& toggle = o.AddComponent<Toggle>();
    auto& mark = Ui("Mark", &o.transform(), {0, 0}, {80, 80}).AddComponent<Image>();
    toggle.graphic = &mark;
    std::vector<bool> told;
    toggle.onValueChanged = [&](bool on) { told.push_back(on); };
    toggle.SetIsOnWithoutNotify(true);
    EXPECT_TRUE(mark.enabled());
    Tap(kCentre);
    EXPECT_FALSE(toggle.isOn());
    EXPECT_FALSE(mark.enabled());
    Tap(kCentre);
    EXPECT_TRUE(toggle.isOn());
    EXPECT_EQ(told, (std::vector<bool>{false, true}));
    EXPECT_TRUE(log.empty());
}

// A list of ten 100-unit rows in a 300-unit viewport.
class ScrollViewTest : public UiInputTest {
protected:
    ScrollViewTest() {
        GameObject& view = Ui("View", nullptr, {0, 0}, {400, 300});
        scroll = &view.AddComponent<ScrollRect>();
        GameObject& list = Ui("List", &view.transform(), {0, 0}, {400, 1000});
        auto& r = *list.GetComponent<RectTransform>();
        r.anchorMin = r.anchorMax = {0.5f, 1.0f};
        r.pivot = {0.5f, 1.0f};
        scroll->content = &r;
        for (int i = 0; i < 10; ++i) {
            Button& row = MakeButton(i == 0 ? "Row0" : i == 5 ? "Row5" : "Row", {0, -50.0f - 100.0f * i}, &list.transform());
            auto& rr = *row.rectTransform();
            rr.anchorMin = rr.anchorMax = {0.5f, 1.0f};
            rr.sizeDelta = {400, 100};
        }
        top = kCentre + glm::vec2(0, 100);  // the first row's middle
    }
    ScrollRect* scroll = nullptr;
    glm::vec2 top{0.0f};
};

TEST_F(ScrollViewTest, ADragMovesTheContentWithinItsBoundsAndTapsNothing) {
    input.PointerDown(0, top);
    for (int i = 1; i <= 10; ++i) {
        input.PointerMove(0, top + glm::vec2(0, 30.0f * i));
        Tick();
    }
    input.PointerUp(0, top + glm::vec2(0, 300));
    Tick();
    EXPECT_TRUE(log.empty()) << "a drag is no tap, and the world never saw it";
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 300.0f);
    EXPECT_NEAR(scroll->normalizedPosition().y, 300.0f / 700.0f, 1e-5f);
    // Dragged far past the end it stops at the last row.
    input.PointerDown(0, top);
    input.PointerMove(0, top + glm::vec2(0, 2000));
    input.PointerUp(0, top + glm::vec2(0, 2000));
    Tick();
    EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 700.0f);
    EXPECT_FLOAT_EQ(scroll->normalizedPosition().y, 1.0f);
    // Rows 7 to 9 fill the view now: a tap at its top is row 7's.
    Tap(top);
    EXPECT_EQ(log, (std::vector<std::string>{"click Row"}));
}

TEST_F(ScrollViewTest, ASmallWobbleIsStillATapAndClippedRowsTakeNone) {
    input.PointerDown(0, top);
    input.PointerMove(0, top + glm::vec2(4, 6));
    input.PointerUp(0, top + glm::vec2(4, 6));
    Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"click Row0"}));
    log.clear();
    // Row 5 lies below the viewport: a tap where it is reaches the world instead.
    Button* row5 = scene.FindByName("Row5")->GetComponent<Button>();
    const glm::vec2 hidden = row5->rectTransform()->ScreenCenter();
    ASSERT_LT(hidden.y, kCentre.y - 150.0f);
    EXPECT_TRUE(row5->rectTransform()->hasClip());
    EXPECT_FALSE(row5->rectTransform()->ContainsScreenPoint(hidden));
    Tap(hidden);
    EXPECT_EQ(log, (std::vector<std::string>{"world down", "world up"}));
}

}  // namespace
}  // namespace engine
