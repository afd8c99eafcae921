// A two-state button that shows one of two pictures. With selfHandled a press flips it by itself;
// without, only SetOnState, SetOffState and ApplyState called from outside change it.
#pragma once

#include "game/foundation/common.h"

namespace engine {
class Button;
struct Sprite;
}  // namespace engine

namespace game {

class ToggleButton : public Component {
public:
    const Sprite* onSprite = nullptr;
    const Sprite* offSprite = nullptr;
    bool state = true;
    bool selfHandled = true;
    Button* button = nullptr;

    void Awake() override;
    // Presses are seen as the button's look turns pressed, as a pointer goes down on it.
    void Update() override;
    void ApplyState();
    void SetOnState();
    void SetOffState();
    void SetSprite(const Sprite* sprite);

private:
    bool wasPressed_ = false;
};

}  // namespace game
