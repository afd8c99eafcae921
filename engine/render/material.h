// A material: the shader it draws with, a main texture and named colour properties.
#pragma once

#include <glm/glm.hpp>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/name_ids.h"
#include "engine/render/drawable.h"
#include "engine/render/texture.h"

namespace engine {

// The colour properties the renderer reads.
namespace shader_property {
inline constexpr int COLOR = PropertyId("_Color");           // multiplies what is drawn
inline constexpr int TINT_COLOR = PropertyId("_TintColor");  // the backdrop's tint
}  // namespace shader_property

// Shader names the renderer knows; any other draws as "Textured".
namespace shader_name {
inline constexpr const char* TEXTURED = "Textured";
inline constexpr const char* BLUR = "Blur";  // a separable blur: one pass across, one down
}  // namespace shader_name

class Material {
public:
    std::string shader = shader_name::TEXTURED;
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

// Draws a quad of `size` in the world with a material: its main texture times "_Color" and
// "_TintColor" (backdrops, the slingshot's frame).
class MeshRenderer : public Drawable {
public:
    MeshRenderer() : Drawable(DrawableKind::Mesh) {}

    Material material;                   // this renderer's own instance
    Material* sharedMaterial = nullptr;  // when set, drawn instead of the own instance
    glm::vec2 size{1.0f, 1.0f};
    int sortingOrder = 0;

    const Material& drawnMaterial() const { return sharedMaterial ? *sharedMaterial : material; }
};

}  // namespace engine
