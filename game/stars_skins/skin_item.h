// One cell of the skins collection: the skin's icon in a frame that shows whether it is the
// selected one, a check mark, and the selection cursor (one object for the whole collection,
// moved from cell to cell). A tap selects the cell's skin as the current one.
#pragma once

#include <cstdint>

#include "game/foundation/common.h"

namespace engine {
class Animator;
class Image;
struct Sprite;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class SoundFX;

class SkinItem : public Component {
public:
    const Sprite* unselectedFrame = nullptr;
    const Sprite* selectedFrame = nullptr;
    GameObject* checkMark = nullptr;
    Image* frame = nullptr;
    Image* icon = nullptr;
    std::int32_t ID = 0;
    bool selected = false;
    ObjectHandle cursor;  // the cursor can be destroyed (after a cloud load)
    Animator* anim = nullptr;
    HashIDs* hash = nullptr;
    SoundFX* soundFX = nullptr;
    GameManager* GM = nullptr;
    // How the cursor looks when a cell makes it: the picture round the cell, and how far it
    // reaches past the cell's edge (canvas units of the cell).
    const Sprite* cursorSprite = nullptr;
    float cursorOutset = 0.0f;

    void Initialize();
    void SetIcon(const Sprite* sprite);
    void SetSelected(bool value);
    bool IsSelected() const { return selected; }
    void Animate();
    void OnClick();

private:
    GameObject& MakeCursor();
};

}  // namespace game
