// A "+N" pop-up over a hit target: rises towards a point 2 units up and fades, frame by frame.
#pragma once

#include <string>

#include "game/foundation/common.h"

namespace engine {
class TextMesh;
}

namespace game {

class AddScore : public Component {
public:
    std::string text;
    glm::vec4 color{1.0f};
    float alphaStep = 0.01f;
    float yStep = 2.0f;
    bool isFlying = false;
    TextMesh* textMesh = nullptr;
    glm::vec4 initColor{1.0f};
    glm::vec3 flyToPosition{0.0f};
    float currAlpha = 1.0f;
    glm::vec3 velocity{0.0f};

    void OnEnable() override;
    void Update() override;
    void OnDisable() override { isFlying = false; }
};

}  // namespace game
