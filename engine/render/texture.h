// A picture as the asset cache loads it: its size in pixels, from the asset itself, and the
// pixels when a rasterizer made them. The renderer uploads it to its device once, on first use.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/render/render_device.h"

namespace engine {

struct Texture {
    std::string path;  // under assets/
    int width = 0;     // texels, as drawn: the picture's nominal size times the screen's scale
    int height = 0;
    TextureFormat format = TextureFormat::RGBA8;
    // Rows top to bottom, tightly packed, premultiplied alpha; empty when only the size was read
    // (headless runs), and the device then makes a blank texture of that size.
    std::vector<std::uint8_t> pixels;
    // The picture's own size in pixels (an SVG's width and height: its size on a 1080 × 1920
    // screen), which a sliced sprite's border is measured in; 0 when it is width × height.
    glm::vec2 nominal{0.0f};
    // A picture packed into an atlas page is drawn from the page's texture: its own uv (0..1 of
    // the picture, v = 0 at its top) maps into atlasUv of the page. Null: the texture is its own.
    const Texture* atlas = nullptr;
    glm::vec4 atlasUv{0.0f, 0.0f, 1.0f, 1.0f};  // uMin, vMin, uMax, vMax in the page
    // Moves on whenever the pixels or the size change (a picture drawn again for a new window
    // size), so that the renderer uploads it again.
    std::uint32_t version = 0;

    glm::vec2 nominalSize() const {
        return nominal.x > 0.0f && nominal.y > 0.0f ? nominal
                                                   : glm::vec2(static_cast<float>(width), static_cast<float>(height));
    }
    // A uv of the picture as the texture that holds it is sampled.
    glm::vec2 PageUv(glm::vec2 uv) const {
        if (!atlas) return uv;
        return {atlasUv.x + uv.x * (atlasUv.z - atlasUv.x), atlasUv.y + uv.y * (atlasUv.w - atlasUv.y)};
    }
};

}  // namespace engine
