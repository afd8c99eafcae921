// The UI canvas: a reference size laid out in canvas units and scaled to the screen by one
// factor, so that drawing and hit testing share one canvas <-> screen mapping.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

enum class CanvasScaleMode : std::uint8_t {
    // Match the width or the height, whichever keeps the whole reference inside the screen; the
    // canvas then reaches past the reference on the other axis, where anchors put the HUD.
    Fit,
    MatchWidth,
    MatchHeight,
};

// On the root object of a UI tree, with the root's RectTransform: the root's rectangle is the
// whole screen in canvas units, from the bottom-left.
class Canvas : public Component {
public:
    glm::vec2 referenceResolution{1080.0f, 1920.0f};
    CanvasScaleMode scaleMode = CanvasScaleMode::Fit;
    int sortingOrder = 0;  // canvases draw in this order, then in creation order

    // Screen pixels per canvas unit.
    float scaleFactor() const;
    // The screen in canvas units.
    glm::vec2 size() const;
    glm::vec2 CanvasToScreen(glm::vec2 canvasPoint) const { return canvasPoint * scaleFactor(); }
    glm::vec2 ScreenToCanvas(glm::vec2 screenPoint) const;

    // Numbers every RectTransform below in pre-order when the scene's structure has changed.
    void EnsureOrder() const;

private:
    mutable std::uint64_t orderVersion_ = ~std::uint64_t{0};
};

}  // namespace engine
