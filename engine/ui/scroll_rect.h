// A scroll view: its own rectangle is the viewport, which clips everything below it; a drag
// that starts inside it moves `content` along the allowed axes, kept within its bounds.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class RectTransform;
class UiSystem;

class ScrollRect : public Component {
public:
    ~ScrollRect() override;

    RectTransform* content = nullptr;
    bool horizontal = false;
    bool vertical = true;
    // A press moves this far (canvas units) before it becomes a drag; until then a button
    // under it may still be tapped.
    float dragThreshold = 12.0f;

    RectTransform* rectTransform() const { return rect_; }
    // Moves the content by `delta` canvas units on the allowed axes, then back inside: content
    // larger than the viewport never shows a gap at an edge; smaller content sits at the
    // viewport's top-left.
    void ScrollBy(glm::vec2 delta);
    // Back to the start (left, top) on the allowed axes.
    void ScrollToStart();
    // 0 at the start (left, top), 1 at the end, per axis; 0 where the content fits.
    glm::vec2 normalizedPosition() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class UiSystem;
    // The content's rectangle in the viewport's space.
    void ContentBounds(glm::vec2& min, glm::vec2& max) const;
    RectTransform* rect_ = nullptr;
    UiSystem* system_ = nullptr;
};

}  // namespace engine
