// UI widgets on the canvas (reference 1080 × 1920, origin bottom-left): a rectangle on each
// UI object, text, image and button. Drawing belongs to the renderer; this is their state.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/render/sprite.h"
#include "engine/render/text_content.h"

namespace engine {

// Where a UI object sits on the canvas: centre and size in reference pixels, relative to the
// parent's centre (the canvas root has its centre at 540, 960).
class RectTransform : public Component {
public:
    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 size{100.0f, 100.0f};
    // The rectangle's centre on the canvas, following the parents' rectangles.
    glm::vec2 CanvasCenter() const;
    bool Contains(glm::vec2 canvasPoint) const;
};

class Text : public Component, public TextContent {
public:
    glm::vec4 color{1.0f};
    int fontSize = 48;
};

class Image : public Component {
public:
    const Sprite* sprite = nullptr;
    glm::vec4 color{1.0f};
};

class Button : public Component {
public:
    std::function<void()> onClick;
    bool interactable = true;
    // For a button that starts something meant to run once (a round, a pause): from its first
    // tap it takes no further tap until its object is shown again.
    bool oneTapPerShowing = false;
    // A tap: only on an active, enabled, interactable button that has not had its one tap.
    bool Click();
    bool tapped() const { return tapped_; }

    void OnEnable() override { tapped_ = false; }

private:
    bool tapped_ = false;
};

}  // namespace engine
