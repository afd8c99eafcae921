// A label on the canvas: the string wrapped to its RectTransform's width and set in the middle of
// its height, aligned across it, in a colour and a size (shrunk to fit down to a least size).
#pragma once

#include <glm/glm.hpp>

#include "engine/render/drawable.h"
#include "engine/render/text_content.h"
#include "engine/render/text_geometry.h"
#include "engine/text/text_layout.h"

namespace engine {

class Font;
class RectTransform;

class Text : public Drawable, public TextContent {
public:
    Text() : Drawable(DrawableKind::Text) {}

    glm::vec4 color{1.0f};
    int fontSize = 48;  // canvas units
    // Above 0 and below fontSize: a text too long for its box is laid out smaller, down to this
    // size, so every language fits the same box.
    float minFontSize = 0.0f;
    TextAlign alignment = TextAlign::Center;  // across the box; lines sit in its middle

    // Drawn around each glyph when above 0: the width of the stroke (in font size units, as the
    // size) and its colour, straight alpha. Keeps a label readable over any backdrop.
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    Font* font = nullptr;  // null: the renderer's face

    TextGeometry geometry;  // the renderer's cache of the laid-out glyphs

    RectTransform* rectTransform() const;

private:
    mutable RectTransform* rect_ = nullptr;
};

}  // namespace engine
