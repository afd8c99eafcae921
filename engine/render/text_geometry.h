// A text drawable's glyph quads as the renderer last laid them out (engine/text), and what they
// were laid out for, so the text is laid out again only when it, its style, its box or the
// glyph atlas changed. Room for a label's quads is taken when the drawable is made, so a pooled
// pop-up's first layout during play allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/text/text_layout.h"

namespace engine {

struct TextGeometry {
    static constexpr std::size_t kQuads = 64;
    TextGeometry() : quads(kQuads) {}

    std::vector<GlyphQuad> quads;  // [0, quadCount): outline quads, then glyph quads
    int quadCount = 0;
    unsigned textVersion = ~0u;
    const Font* font = nullptr;
    float size = -1.0f;
    float minSize = -1.0f;
    TextAlign align = TextAlign::Center;
    float outline = -1.0f;
    float rasterScale = 0.0f;
    glm::vec2 box{-1.0f};
    std::uint32_t epoch = ~std::uint32_t{0};
};

}  // namespace engine
