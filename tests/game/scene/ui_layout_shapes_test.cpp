// Every screen on every window shape the camera framing takes (9:16 to 9:21 phones and a 3:4
// tablet): what is drawn stays inside the screen, and no two buttons, nor two labels, of one view
// lie over each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"
#include "game/scene/ui_screens.h"
#include "tests/support/game_harness.h"

namespace {

using test_support::GameHarness;
using test_support::TestPlatform;

struct Box {
    glm::vec2 min, max;
};

Box ScreenBox(const engine::RectTransform& rect) {
    const engine::UiRect r = rect.rect();
    const engine::Affine2 m = rect.LocalToScreen();
    Box b{glm::vec2(1e9f), glm::vec2(-1e9f)};
    for (const glm::vec2 c : {r.min, r.max, glm::vec2(r.min.x, r.max.y), glm::vec2(r.max.x, r.min.y)}) {
        const glm::vec2 p = m.Apply(c);
        b.min = glm::min(b.min, p);
        b.max = glm::max(b.max, p);
    }
    return b;
}

// Overlap deeper than a pixel on both axes.
bool Overlap(const Box& a, const Box& b) {
    return std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x) > 1.0f &&
           std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y) > 1.0f;
}

struct Drawn {
    std::string name;
    std::string view;  // the element whose showing brings it (a panel), or the screen
    bool button = false;
    bool text = false;
    bool shownWithView = true;  // false: it comes and goes inside its view (a badge, a mark)
    Box box;
};

TEST(UiLayoutShapes, EveryScreenFitsEveryShapeWithoutOverlaps) {
    const glm::ivec2 shapes[] = {{1080, 1920}, {1080, 2340}, {1080, 2520}, {1536, 2048}};
    for (const glm::ivec2 size : shapes) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        TestPlatform platform;
        GameHarness game(platform);
        platform.session.screen().SetResolution(size.x, size.y);
        game.Frames(2);
        const game::UiScreens& screens = *game.refs().screens;
        ASSERT_GE(screens.screens.size(), 12u);
        // Every screen up at once, its opening played to the end: laid out at rest.
        for (const game::UiBuiltScreen& screen : screens.screens)
            for (const game::UiBuiltElement& e : screen.elements)
                if (e.spec->parent.empty()) e.object->SetActive(true);
        game.Seconds(1.5f);
        int checked = 0;
        for (const game::UiBuiltScreen& screen : screens.screens) {
            std::map<std::string, const game::UiElementSpec*> specs;
            for (const game::UiBuiltElement& e : screen.elements) specs[e.spec->name] = e.spec;
            std::vector<Drawn> drawn;
            for (const game::UiBuiltElement& e : screen.elements) {
                const game::UiElementSpec& s = *e.spec;
                const bool draws = !s.image.empty() || s.hasText || s.hasButton;
                if (!draws || s.parent.empty()) continue;  // the screen's root: a dimmer over it all
                Drawn d{.name = s.name, .button = s.hasButton, .text = s.hasText};
                // The nearest hidden ancestor with children of its own is the view it belongs to.
                d.view = screen.doc->path;
                d.shownWithView = s.active;
                for (const game::UiElementSpec* p = specs[s.parent]; p && !p->parent.empty(); p = specs[p->parent]) {
                    if (!p->active) {
                        d.view = p->name;
                        break;
                    }
                }
                const auto* rect = e.object->GetComponent<engine::RectTransform>();
                ASSERT_NE(rect, nullptr);
                d.box = ScreenBox(*rect);
                drawn.push_back(d);
            }
            for (const Drawn& d : drawn) {
                ++checked;
                EXPECT_TRUE(d.box.min.x >= -0.5f && d.box.min.y >= -0.5f && d.box.max.x <= size.x + 0.5f &&
                            d.box.max.y <= size.y + 0.5f)
                    << screen.doc->path << ": " << d.name << " reaches out of the screen: (" << d.box.min.x << ", "
                    << d.box.min.y << ") to (" << d.box.max.x << ", " << d.box.max.y << ")";
            }
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                for (std::size_t j = i + 1; j < drawn.size(); ++j) {
                    const Drawn& a = drawn[i];
                    const Drawn& b = drawn[j];
                    if (a.view != b.view || !a.shownWithView || !b.shownWithView) continue;
                    const bool buttons = a.button && b.button;
                    const bool labels = a.text && b.text && !a.button && !b.button;
                    if ((buttons || labels) && Overlap(a.box, b.box))
                        ADD_FAILURE() << screen.doc->path << ": " << a.name << " and " << b.name << " overlap";
                }
            }
        }
        EXPECT_GE(checked, 150);
    }
}

}  // namespace
