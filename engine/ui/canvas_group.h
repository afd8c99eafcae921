// A group of UI objects drawn as one: its colour (an animator's "alpha" or "color" on the group's
// object) multiplies the colour of every image and text on its object and below it, so a window
// fades in as a whole.
#pragma once

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    glm::vec4 color{1.0f};
};

}  // namespace engine
