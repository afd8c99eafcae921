// The canvas and its rectangles: one scale factor that keeps the whole reference inside the
// screen, anchors that keep the HUD at the screen's edges on a tall or a wide picture, and
// rectangles that follow the scale an animator writes, for drawing and hit testing alike.
#include "engine/ui/canvas.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/scene.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/ui/widgets.h"
#include "tests/support/recording_device.h"

namespace engine {
namespace {

// Builds a scene with one canvas and lets each test hang rectangles under it, then checks where
// they land in screen pixels, with y growing upwards. Size changes the screen, and the canvas and
// rectangles answer for the new shape straight away, without a tick. Ticks are needed just where a
// test reads what was drawn, through a renderer on a recording device. Tests that never call Size
// count on a 1080x1920 screen, where the scale is 1 and canvas units equal pixels.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest() {
        GameObject& root = scene.CreateObject("Canvas");
        root.AddComponent<RectTransform>();
        canvas = &root.AddComponent<Canvas>();
    }
    RectTransform& Rect(const char* name, Transform* parent, glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
        GameObject& o = scene.CreateObject(name, parent ? parent : &canvas->transform());
        auto& r = o.AddComponent<RectTransform>();
        // Both anchors on one point, so sizeDelta is the size itself and position is the offset
        // from that point of the parent. A null parent means the canvas.
        r.anchorMin = r.anchorMax = anchor;
        r.anchoredPosition = position;
        r.sizeDelta = size;
        return r;
    }
    void Size(int w, int h) { Screen::Of(scene).SetResolution(w, h); }

    Scene scene;
    Canvas* canvas = nullptr;
};

TEST_F(CanvasTest, TheScaleKeepsTheWholeReferenceInside) {
    struct Case {
        int w, h;
        float scale;
        glm::vec2 size;  // the screen in canvas units
    };
    // At 1920x1080 the ratios are 1.778 and 0.5625; the smaller wins, and the canvas becomes about
    // 3413 by 1920 units. The last case has scale 0 to mark that it gives no figures of its own:
    // it is checked against the formula and the lower bounds alone.
    for (const Case c : {Case{1080, 1920, 1.0f, {1080, 1920}}, Case{1080, 2400, 1.0f, {1080, 2400}},
                         Case{720, 1280, 2.0f / 3.0f, {1080, 1920}}, Case{1440, 2560, 4.0f / 3.0f, {1080, 1920}},
                         Case{1920, 1080, 0.5625f, {1920.0f / 0.5625f, 1920}}, Case{1536, 2048, 0.0f, {}}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Size(c.w, c.h);
        const float expected = std::min(c.w / 1080.0f, c.h / 1920.0f);
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), expected);
        if (c.size.x > 0.0f) {
            EXPECT_FLOAT_EQ(canvas->scaleFactor(), c.scale);
            EXPECT_NEAR(canvas->size().x, c.size.x, 1e-2f);
            EXPECT_NEAR(canvas->size().y, c.size.y, 1e-2f);
        }
        // The spare room goes to one axis, so neither side drops below the reference; the slack is
        // for float rounding.
        EXPECT_GE(canvas->size().x, 1080.0f - 1e-3f);
        EXPECT_GE(canvas->size().y, 1920.0f - 1e-3f);
        const glm::vec2 p(123.0f, 456.0f);
        EXPECT_NEAR(glm::length(canvas->CanvasToScreen(canvas->ScreenToCanvas(p)) - p), 0.0f, 1e-3f);
    }
    // The other modes follow one axis whatever the other does: by width this screen gives 1.778,
    // where the smaller ratio was 0.5625.
    canvas->scaleMode = CanvasScaleMode::MatchWidth;
    Size(1920, 1080);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1920.0f / 1080.0f);
    canvas->scaleMode = CanvasScaleMode::MatchHeight;
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1080.0f / 1920.0f);
}

// A pause button 100 units in from the top-right corner and a panel in the middle, on a phone,
// a tall phone and a landscape window.
TEST_F(CanvasTest, AnchorsKeepTheHudAtTheEdgesOnEveryShape) {
    RectTransform& pause = Rect("Pause", nullptr, {1, 1}, {-100, -100}, {130, 130});
    RectTransform& panel = Rect("Panel", nullptr, {0.5f, 0.5f}, {0, 0}, {900, 1100});
    for (glm::ivec2 s : {glm::ivec2(1080, 1920), glm::ivec2(1080, 2400), glm::ivec2(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(s.x) + "x" + std::to_string(s.y));
        Size(s.x, s.y);
        const float k = canvas->scaleFactor();
        const glm::vec2 corner(s);
        // Offsets are canvas units, so they shrink with the scale: in the landscape window k is
        // 0.5625 and the button's centre sits 56.25 pixels in from both edges.
        EXPECT_NEAR(glm::length(pause.ScreenCenter() - (corner - glm::vec2(100.0f * k))), 0.0f, 1e-2f);
        EXPECT_NEAR(glm::length(panel.ScreenCenter() - corner * 0.5f), 0.0f, 1e-2f);
        EXPECT_TRUE(pause.ContainsScreenPoint(corner - glm::vec2(100.0f * k)));
        // The button reaches 65 units either side of its centre, so it covers 35 to 165 units from
        // the corner, and 200 falls outside.
        EXPECT_FALSE(pause.ContainsScreenPoint(corner - glm::vec2(200.0f * k)));
    }
}

TEST_F(CanvasTest, StretchedRectanglesFollowTheParentAndPivotsPlaceTheOffset) {
    RectTransform& full = Rect("Full", nullptr, {0, 0}, {0, 0}, {0, 0});
    // A margin of 10 on each side takes 20 off both dimensions: 1080x2400 leaves 1060x2380.
    full.StretchToParent(10.0f);
    RectTransform& corner = Rect("Corner", &full.transform(), {0, 0}, {5, 5}, {40, 20});
    // With the pivot in the lower left, the offset places that corner: 10 of margin plus 5 gives
    // 15, and half of 40x20 further on is the centre at (35, 25). A centred pivot would put the
    // rectangle's middle at 15 instead.
    corner.pivot = {0, 0};
    Size(1080, 2400);
    EXPECT_EQ(full.size(), glm::vec2(1060, 2380));
    EXPECT_NEAR(glm::length(corner.LocalToScreen().Apply(corner.rect().min) - glm::vec2(15, 15)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(corner.ScreenCenter() - glm::vec2(35, 25)), 0.0f, 1e-3f);
}

// The panel-out clip scales the panel towards its centre: its button shrinks with it, on screen
// and for taps, and at scale 0 takes none.
TEST_F(CanvasTest, AnAnimatedScaleShrinksTheRectangleAndWhatItHolds) {
    RectTransform& panel = Rect("Panel", nullptr, {0.5f, 0.5f}, {0, 0}, {900, 1100});
    RectTransform& button = Rect("Play", &panel.transform(), {0.5f, 0.5f}, {0, -420}, {420, 200});
    const glm::vec2 centre(540, 960);
    EXPECT_NEAR(glm::length(button.ScreenCenter() - (centre + glm::vec2(0, -420))), 0.0f, 1e-3f);
    // The scale works about the panel's centre on offsets and sizes alike: -420 becomes -210, and
    // the button's 420 width becomes 210, reaching 105 to each side. That is why 100 hits and 150
    // misses.
    panel.transform().localScale = glm::vec3(0.5f);
    EXPECT_NEAR(glm::length(button.ScreenCenter() - (centre + glm::vec2(0, -210))), 0.0f, 1e-3f);
    EXPECT_TRUE(button.ContainsScreenPoint(centre + glm::vec2(100, -210)));
    EXPECT_FALSE(button.ContainsScreenPoint(centre + glm::vec2(150, -210))) << "half of its 210 half-width";
    // The panel's own shift lies outside its scale, so the button moves by the full 30, not 15.
    panel.transform().localPosition = {30, 0, 0};
    EXPECT_NEAR(glm::length(button.ScreenCenter() - (centre + glm::vec2(30, -210))), 0.0f, 1e-3f);
    panel.transform().localScale = glm::vec3(0.0f);
    // At scale 0 the button has collapsed onto this very point, the panel's shifted centre, and
    // even there it must refuse.
    EXPECT_FALSE(button.ContainsScreenPoint(centre + glm::vec2(30, 0)));

    // The picture is drawn where the taps land.
    panel.transform().localScale = glm::vec3(0.5f);
    panel.transform().localPosition = glm::vec3(0.0f);
    test_support::RecordingDevice device;
    Renderer renderer(scene, device);
    // The panel has no image, so the button's is the one draw expected below.
    button.gameObject().AddComponent<Image>();
    scene.Tick(1.0f / 60);
    ASSERT_EQ(device.ScreenDraws().size(), 1u);
    const auto& v = device.ScreenDraws()[0]->vertices;
    // Vertices 0 and 2 are opposite corners: the halved button is 210x100, so from a centre at
    // -210 it runs from -260 to -160 in y and 105 to each side in x.
    EXPECT_NEAR(glm::length(glm::vec2(v[0].position) - (centre + glm::vec2(-105, -260))), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(glm::vec2(v[2].position) - (centre + glm::vec2(105, -160))), 0.0f, 1e-3f);
}

TEST_F(CanvasTest, ImagesDrawInHierarchyOrderAndSlicedOnesKeepTheirFrame) {
    test_support::RecordingDevice device;
    Renderer renderer(scene, device);
    Texture picture{"panel", 200, 200};
    Sprite sliced{"panel", &picture, {200.0f, 200.0f}};
    // Leaves an 80-pixel middle in the 200-pixel picture; that part takes up the stretch to
    // 900x1100.
    sliced.border = {60, 60, 60, 60};
    RectTransform& back = Rect("Back", nullptr, {0.5f, 0.5f}, {0, 0}, {900, 1100});
    auto& backImage = back.gameObject().AddComponent<Image>();
    backImage.sprite = &sliced;
    backImage.type = ImageType::Sliced;
    RectTransform& top = Rect("Top", nullptr, {0.5f, 0.5f}, {0, 0}, {50, 50});
    top.gameObject().AddComponent<Image>().color = {0, 0, 1, 1};
    // Made last, but inside the panel: drawn over it and under what follows the panel.
    RectTransform& inside = Rect("Inside", &back.transform(), {0.5f, 0.5f}, {0, 0}, {100, 100});
    inside.gameObject().AddComponent<Image>().color = {1, 0, 0, 1};
    scene.Tick(1.0f / 60);
    const auto draws = device.ScreenDraws();
    ASSERT_EQ(draws.size(), 2u) << "the panel, then the two flat squares in one draw";
    EXPECT_EQ(draws[0]->texture, renderer.Upload(&picture));
    EXPECT_EQ(draws[0]->vertices.size(), 54u) << "nine quads";
    // The first slice's width: stretching the whole picture to 900 would have made it 270.
    EXPECT_NEAR(draws[0]->vertices[1].position.x - draws[0]->vertices[0].position.x, 60.0f, 1e-3f)
        << "the frame keeps its 60 pixels";
    ASSERT_EQ(draws[1]->vertices.size(), 12u);
    // Six vertices to a quad, so the second square starts at index 6. Red comes first although it
    // was made last, because the panel's children are drawn before the panel's next sibling.
    EXPECT_EQ(draws[1]->vertices[0].color, glm::u8vec4(255, 0, 0, 255));
    EXPECT_EQ(draws[1]->vertices[6].color, glm::u8vec4(0, 0, 255, 255));
}

}  // namespace
}  // namespace engine
