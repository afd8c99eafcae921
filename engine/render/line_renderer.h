// A polyline of a few world-space points, drawn as a strip of a width facing the camera, in a
// colour times its material's "_Color" (rubber bands).
#pragma once

#include <array>
#include <glm/glm.hpp>

#include "engine/render/drawable.h"

namespace engine {

class Material;

class LineRenderer : public Drawable {
public:
    static constexpr int kMaxPoints = 8;

    LineRenderer() : Drawable(DrawableKind::Line) {}

    void SetPosition(int index, glm::vec3 point) {
        if (index >= 0 && index < kMaxPoints) points_[index] = point;
    }
    glm::vec3 GetPosition(int index) const { return points_[index]; }

    int positionCount = 2;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    glm::vec4 color{1.0f};
    const Material* sharedMaterial = nullptr;  // shared by the lines of one look (a skin's rubber)
    int sortingOrder = 0;

private:
    std::array<glm::vec3, kMaxPoints> points_{};
};

}  // namespace engine
