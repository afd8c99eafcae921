// Draws one sprite in the world at its object's transform, tinted by a colour.
#pragma once

#include <glm/glm.hpp>

#include "engine/render/drawable.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Drawable {
public:
    SpriteRenderer() : Drawable(DrawableKind::Sprite) {}

    const Sprite* sprite = nullptr;
    glm::vec4 color{1.0f};  // straight alpha; multiplies the sprite
    int sortingOrder = 0;   // higher draws later (in front) among drawables at one depth
};

}  // namespace engine
