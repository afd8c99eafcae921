// Text placed in the world (score pop-ups): the string, its colour and size. Drawn centred on
// its object; a line of fontSize pixels is characterSize × fontSize / 10 world units tall.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/render/drawable.h"
#include "engine/render/text_content.h"
#include "engine/render/text_geometry.h"

namespace engine {

class Font;

class TextMesh : public Drawable, public TextContent {
public:
    TextMesh() : Drawable(DrawableKind::TextMesh) {}

    glm::vec4 color{1.0f};
    float characterSize = 0.1f;
    int fontSize = 64;
    int sortingOrder = 0;

    // Drawn around each glyph when above 0: the width of the stroke (in font size units, as the
    // size) and its colour, straight alpha. Keeps a label readable over any backdrop.
    float outlineWidth = 0.0f;
    glm::vec4 outlineColor{0.0f, 0.0f, 0.0f, 1.0f};
    Font* font = nullptr;  // null: the renderer's face

    TextGeometry geometry;  // the renderer's cache of the laid-out glyphs
};

}  // namespace engine
