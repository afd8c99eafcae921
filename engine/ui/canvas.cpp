/*
 * Turns the screen size and the reference resolution into one scale factor and divides by it to
 * get the canvas size and canvas points. Nothing is cached except the draw numbering, which
 * EnsureOrder repeats when the scene's structure version changes.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Canvas::scaleFactor() const {
    const Screen& screen = Screen::Of(scene());
    const float w = static_cast<float>(screen.width()) / std::max(referenceResolution.x, 1.0f);
    const float h = static_cast<float>(screen.height()) / std::max(referenceResolution.y, 1.0f);
    switch (scaleMode) {
        case CanvasScaleMode::MatchWidth: return w;
        case CanvasScaleMode::MatchHeight: return h;
        case CanvasScaleMode::Fit: break;
    }
    // A 1080 by 2400 screen with the default reference gives w = 1 and h = 1.25; taking 1 makes
    // the canvas 1080 by 2400 units.
    return std::min(w, h);
}

glm::vec2 Canvas::size() const {
    const Screen& screen = Screen::Of(scene());
    return glm::vec2(static_cast<float>(screen.width()), static_cast<float>(screen.height())) / scaleFactor();
}

glm::vec2 Canvas::ScreenToCanvas(glm::vec2 screenPoint) const { return screenPoint / scaleFactor(); }

void Canvas::EnsureOrder() const {
    const std::uint64_t version = scene().structureVersion();
    if (orderVersion_ == version) return;
    orderVersion_ = version;
    int next = 0;
    auto number = [&next](auto& self, const Transform& t) -> void {
        // The number is taken before the children are visited, so a parent draws below its
        // descendants.
        if (auto* rect = t.gameObject().GetComponent<RectTransform>()) rect->order_ = next++;
        for (const Transform* child : t.children()) self(self, *child);
    };
    number(number, transform());
}

}  // namespace engine
