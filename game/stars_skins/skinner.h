// Puts the current skin on the slingshot in play: the bands take the skin's rubber colour at
// once; the frame's texture (and the fork's and the pouch's pictures) are loaded off the main
// loop from "SkinTextures/slignshot_diffuse<id>" and set when the load completes. A skin whose
// texture cannot be had leaves the slingshot in skin 0's look, and the log says why.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/texture.h"
#include "game/foundation/common.h"

namespace engine {
class AssetCache;
class Material;
struct Sprite;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;

class Skinner : public Component {
public:
    // The pictures a skin's resources name, under assets/.
    struct SkinPictures {
        std::string frame, fork, pouch;
    };

    std::vector<glm::vec4> rubberColors;
    Material* rubberMaterial = nullptr;
    Material* slingshotMaterial = nullptr;
    HashIDs* hash = nullptr;
    static constexpr std::string_view TEXTURE = "slignshot_diffuse";
    static constexpr std::string_view TEXTURE_PATH = "SkinTextures/";
    GameManager* GM = nullptr;
    // What the resources are: "SkinTextures/slignshot_diffuse<id>" is pictures[id].frame, read
    // through this cache's texture loader; the fork and the pouch come with it.
    const AssetCache* cache = nullptr;
    std::vector<SkinPictures> pictures;
    // Skin 0's look, which the slingshot keeps when a skin's pictures cannot be had.
    const Texture* defaultFrame = nullptr;
    const Texture* defaultFork = nullptr;
    const Texture* defaultPouch = nullptr;
    // The fork's and the pouch's sprites, whose pictures follow the skin.
    Sprite* forkSprite = nullptr;
    Sprite* pouchSprite = nullptr;

    static std::string TexturePath(std::int32_t id);

    void Awake() override;

    void SetSkin();
    Sequence LoadTexture();

private:
    struct Loaded {
        Texture frame, fork, pouch;
    };
    void Apply(const Texture* frame, const Texture* fork, const Texture* pouch);
    // A skin's pictures as loaded once (the slingshot goes back to them without loading again).
    std::map<std::int32_t, std::unique_ptr<Loaded>> loaded_;
    char progress_[48] = {};
};

}  // namespace game
