// A polyline of a few world-space points, drawn with a width and a colour (rubber bands).
#pragma once

#include <array>
#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace engine {

class LineRenderer : public Component {
public:
    static constexpr int kMaxPoints = 8;

    void SetPosition(int index, glm::vec3 point) {
        if (index >= 0 && index < kMaxPoints) points_[index] = point;
    }
    glm::vec3 GetPosition(int index) const { return points_[index]; }

    int positionCount = 2;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    glm::vec4 color{1.0f};

private:
    std::array<glm::vec3, kMaxPoints> points_{};
};

}  // namespace engine
