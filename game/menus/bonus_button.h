// A star badge on a button (gift, video, share, customize): a "+20" label, a star, and a looping
// animation that starts after a short random delay.
//
// PENDING (rewards issue): the badge's behaviour. The scene already builds and wires every badge
// (starText, starImage, rectTransform; starAnim once its clip exists), and the menu controller
// already calls SetBonusState where the main panel's sequences do; bonus_button.cpp is the one
// place to fill in.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/foundation/common.h"

namespace engine {
class Animator;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace game {

class BonusButton : public Component {
public:
    Animator* starAnim = nullptr;
    Text* starText = nullptr;
    Image* starImage = nullptr;  // may be absent
    RectTransform* rectTransform = nullptr;
    bool hasBonus = false;
    glm::vec3 originalScale{0.0f};
    glm::quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};

    void SetBonusState(bool val, int numStars);
    bool HasBonus() const { return hasBonus; }
    void SetRandTime();
};

}  // namespace game
