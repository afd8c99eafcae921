// A sprite: a region of a texture drawn at a size in world units (its picture's pixels are the
// texture's own business: a picture is rendered at the size the screen shows it), a pivot and,
// for sliced panels, the width of its frame.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "engine/render/texture.h"

namespace engine {

struct Sprite {
    std::string name;
    const Texture* texture = nullptr;   // null: drawn as a flat colour
    glm::vec2 size{1.0f, 1.0f};         // world units at scale 1 (a UI image fills its rectangle instead)
    glm::vec4 uv{0.0f, 0.0f, 1.0f, 1.0f};  // uMin, vMin, uMax, vMax; v = 0 is the picture's top
    glm::vec2 pivot{0.5f, 0.5f};        // 0..1 of the size, from the bottom-left
    // Left, bottom, right, top, in the picture's nominal pixels (one canvas unit each): the frame
    // a sliced image keeps unstretched.
    glm::vec4 border{0.0f};

    // The region's size in texture pixels.
    glm::vec2 PixelSize() const {
        if (!texture) return glm::vec2(0.0f);
        return glm::vec2((uv.z - uv.x) * static_cast<float>(texture->width),
                         (uv.w - uv.y) * static_cast<float>(texture->height));
    }
};

}  // namespace engine
