// A material: the shader it draws with, a main texture and named colour properties.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/sprite.h"

namespace engine {

class Material {
public:
    std::string shader;
    const Texture* mainTexture = nullptr;

    void SetColor(int propertyId, glm::vec4 value) {
        for (auto& [id, v] : colors_)
            if (id == propertyId) {
                v = value;
                return;
            }
        colors_.emplace_back(propertyId, value);
    }
    glm::vec4 GetColor(int propertyId) const {
        for (auto& [id, v] : colors_)
            if (id == propertyId) return v;
        return glm::vec4(1.0f);
    }
    bool HasColor(int propertyId) const {
        for (auto& [id, v] : colors_)
            if (id == propertyId) return true;
        return false;
    }

private:
    std::vector<std::pair<int, glm::vec4>> colors_;
};

// Draws a quad of `size` with its own material instance (backdrops).
class MeshRenderer : public Component {
public:
    Material material;  // this renderer's own instance
    glm::vec2 size{1.0f, 1.0f};
};

}  // namespace engine
