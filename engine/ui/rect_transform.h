// Where a UI object sits: anchors in its parent's rectangle, a pivot, an offset and a size, as a
// UI editor shows them. Its place on the screen also takes in the local position, scale and
// z rotation of its Transform, which an animator writes (a panel that shrinks away).
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class Canvas;
class CanvasGroup;

// A 2D affine map: p -> x * p.x + y * p.y + t.
struct Affine2 {
    glm::vec2 x{1.0f, 0.0f};
    glm::vec2 y{0.0f, 1.0f};
    glm::vec2 t{0.0f};

    glm::vec2 Apply(glm::vec2 p) const { return x * p.x + y * p.y + t; }
    glm::vec2 ApplyDirection(glm::vec2 d) const { return x * d.x + y * d.y; }
    // This map after `inner`.
    Affine2 operator*(const Affine2& inner) const {
        return {ApplyDirection(inner.x), ApplyDirection(inner.y), Apply(inner.t)};
    }
    // False (and `out` untouched) when the map squashes the plane (a scale of 0).
    bool Inverse(Affine2& out) const;
};

struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool empty() const { return !(max.x > min.x && max.y > min.y); }
};

// Sizes and positions are canvas units (reference pixels). The rectangle's size is
// (anchorMax − anchorMin) × the parent's size + sizeDelta; its pivot sits at the anchors' point
// (interpolated by the pivot) + anchoredPosition + the Transform's local x, y. Scale and rotation
// turn it about its pivot. With the defaults (anchors and pivot in the middle) anchoredPosition is
// the centre's offset from the parent's centre and sizeDelta the size.
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    // Stretches across the whole parent, less `inset` on every side.
    void StretchToParent(float inset = 0.0f);

    // The canvas this rectangle is drawn on (its own object's or the nearest above); null: none.
    Canvas* canvas() const;
    // The nearest RectTransform above this one; null at a canvas's root.
    RectTransform* parentRect() const;
    glm::vec2 size() const;
    // In its own space: the origin is the pivot.
    UiRect rect() const;
    // The pivot in the parent's space (whose origin is the parent's pivot).
    glm::vec2 PositionInParent() const;
    // Own space to canvas units from the canvas's bottom-left, and to screen pixels.
    Affine2 LocalToCanvas() const;
    Affine2 LocalToScreen() const;
    glm::vec2 ScreenCenter() const;
    // Inside the rectangle and inside every scroll view that clips it.
    bool ContainsScreenPoint(glm::vec2 screenPoint) const;
    // The scroll views above clip what is drawn here to this screen rectangle (pixels); empty()
    // with hasClip() false when nothing clips it.
    bool hasClip() const;
    UiRect screenClip() const;
    // Pre-order place on its canvas: later draws over earlier and is hit first.
    int drawOrder() const;
    // The colour every CanvasGroup on its object and above it multiplies what is drawn here by.
    glm::vec4 groupColor() const;

private:
    friend class Canvas;
    void Refresh() const;

    mutable std::uint64_t cacheVersion_ = ~std::uint64_t{0};
    mutable RectTransform* parent_ = nullptr;
    mutable Canvas* canvas_ = nullptr;
    mutable const RectTransform* clipper_ = nullptr;  // the nearest scroll view above
    mutable const CanvasGroup* group_ = nullptr;      // the nearest group on its object or above
    mutable const RectTransform* groupRect_ = nullptr;  // that group's own rectangle
    mutable int order_ = 0;
};

}  // namespace engine
