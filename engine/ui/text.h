// A label on the canvas: the string, centred in its RectTransform and wrapped to its width, in
// a colour and a size.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/drawable.h"
#include "engine/render/text_content.h"
#include "engine/render/text_geometry.h"

namespace engine {

class Font;
class RectTransform;

class Text : public Drawable, public TextContent {
public:
    Text() : Drawable(DrawableKind::Text) {}

    glm::vec4 color{1.0f};
    int fontSize = 48;  // canvas units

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
