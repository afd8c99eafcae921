// Text placed in the world (score pop-ups): the string, its colour and size.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/render/text_content.h"

namespace engine {

class TextMesh : public Component, public TextContent {
public:
    glm::vec4 color{1.0f};
    float characterSize = 0.1f;
    int fontSize = 64;
};

}  // namespace engine
