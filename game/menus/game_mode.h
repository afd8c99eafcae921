// One button of the game mode window: it marks its mode as the chosen one, stores it at once, and
// carries the one cursor object (tagged "ModeCursor") whose parent is the chosen mode's button.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Animator;
class Image;
class Text;
struct Sprite;
}  // namespace engine

namespace game {

class GameManager;
class HashIDs;
class SoundFX;

class GameMode : public Component {
public:
    Image* frameImage = nullptr;
    const Sprite* selectedSprite = nullptr;
    const Sprite* unSelectedSprite = nullptr;
    const Sprite* iconSprite = nullptr;
    Image* checkMark = nullptr;
    Image* iconImage = nullptr;
    Text* caption = nullptr;
    Animator* anim = nullptr;
    int mode = Constants::MODE_ENDLESS;
    SoundFX* soundFX = nullptr;
    GameObject* cursor = nullptr;
    HashIDs* hash = nullptr;
    bool selected = false;
    bool set = false;
    GameManager* GM = nullptr;

    void Initialize();
    void SetSelected(bool val);
    void Animate();
    void OnClick();
};

// The game mode window's marks: refreshed from the stored mode before its first frame and every
// time it opens; a stored time or bunny mode is counted in analytics each time.
class GameModes : public Component {
public:
    GameMode* modeEndless = nullptr;
    GameMode* modeTime = nullptr;
    GameMode* modeBunny = nullptr;
    GameManager* GM = nullptr;

    void Awake() override;
    void OnEnable() override { SetSelectedMode(); }
    void Start() override { SetSelectedMode(); }
    void SetSelectedMode();
};

}  // namespace game
