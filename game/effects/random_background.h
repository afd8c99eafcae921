// The backdrop behind the targets: a random picture and tint at start and every round.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/image_effect.h"
#include "game/foundation/common.h"

namespace engine {
class MeshRenderer;
struct Texture;
}  // namespace engine

namespace game {

class HashIDs;

class RandomBackground : public Component {
public:
    std::vector<const Texture*> textures;
    std::vector<glm::vec4> tintColors;
    HashIDs* hash = nullptr;
    int currTextureID = 0;
    glm::vec4 currColor{1.0f};
    MeshRenderer* renderer = nullptr;

    void Awake() override;
    void Start() override { ChangeBackGround(); }
    void ChangeBackGround();
};

// The full-screen blur on the main camera, applied by the renderer after the world pass while
// enabled: down-scale by 2^DownRes, Iterations passes through BlurMaterial, up-scale.
class SimpleBlur : public ImageEffect {
public:
    const Material* BlurMaterial = nullptr;
    int Iterations = 3;
    int DownRes = 2;

    void OnRenderImage(RenderTexturePool& pool, const RenderTexture& source, RenderTexture& destination) override;
    // The blur of an unchanged picture is the same picture: it may be shown again.
    bool SettingsKey(std::uint64_t& key) const override;
};

}  // namespace game
