// Draws one sprite in the world at its object's transform, tinted by a colour.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    glm::vec4 color{1.0f};
    int sortingOrder = 0;  // higher draws later (in front) among sprites at one depth
};

}  // namespace engine
