// The skins collection: a scrollable grid of one cell per owned skin, in which a tap makes that
// skin the current one. Cells are only ever added, after the existing ones; opening the panel
// scrolls to the top, sets its background to the field's and makes the cells pop.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "game/foundation/common.h"
#include "game/stars_skins/slingshot_skin.h"

namespace engine {
class AnimationClip;
class Image;
class ScrollRect;
struct Sprite;
}  // namespace engine

namespace game {

class GameManager;
class RandomBackground;
class SkinItem;

class CustomizePanel : public Component {
public:
    GameObject* items = nullptr;
    Prefab skinItem;
    std::vector<const Sprite*> backgrounds;
    RandomBackground* randBG = nullptr;
    ScrollRect* scroll = nullptr;
    Image* bg = nullptr;
    const AnimationClip* customizeInClip = nullptr;
    GameObject* spawnedItem = nullptr;
    std::optional<SlingshotSkin> skin;
    std::optional<std::vector<std::int32_t>> skinIds;
    glm::vec3 itemScale{2.5f, 2.5f, 2.5f};
    SkinItem* skinItemScript = nullptr;
    std::vector<SkinItem*> skinItems;
    std::optional<WaitSeconds> animateWait;
    GameManager* GM = nullptr;
    // The grid: cells a row, the distance from one cell's centre to the next (canvas units of
    // `items`), and the room above the first row and below the last.
    int gridColumns = 3;
    glm::vec2 gridPitch{270.0f, 280.0f};
    float gridPadding = 40.0f;

    void OnEnable() override;

    void PopulateOwnedSkins(const std::vector<const Sprite*>& allIcons);
    void Unselect();
    void Initialize();
    void SetBG();
    Sequence AnimateSkins();

private:
    // Where the cell of this place in creation order stands, and how tall the grid now is.
    void PlaceCell(GameObject& cell, std::size_t index);
    void FitItems();
};

}  // namespace game
