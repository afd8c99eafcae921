// The question window's medallion: the exit door while it asks whether to quit, the heart while it
// asks for a rating.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Image;
struct Sprite;
}  // namespace engine

namespace game {

class MenuController;

class QuestionIcon : public Component {
public:
    Image* icon = nullptr;
    const Sprite* quitSprite = nullptr;
    const Sprite* rateSprite = nullptr;
    const MenuController* menu = nullptr;

    void OnEnable() override { Refresh(); }
    void LateUpdate() override { Refresh(); }

private:
    void Refresh();
};

}  // namespace game
