// A star badge on a button (gift, video, share, customize): a "+20" label, a star, and a looping
// animation that starts after a short random delay.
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
    // The longest random delay before the animation starts, in game seconds.
    static constexpr float MAX_ANIM_DELAY = 0.9f;

    Animator* starAnim = nullptr;
    Text* starText = nullptr;
    Image* starImage = nullptr;  // may be absent
    RectTransform* rectTransform = nullptr;
    bool hasBonus = false;
    glm::vec3 originalScale{0.0f};
    glm::quat originalRotation{1.0f, 0.0f, 0.0f, 0.0f};
    WaitSeconds waitTime;

    void Start() override;
    void OnEnable() override;

    // (true, n >= 1): "+n", the star and the animation after the delay; (true, 0): the star and
    // the animation, no number, the pose reset; (false, any): nothing shown, the pose reset.
    void SetBonusState(bool val, int numStars);
    bool HasBonus() const { return hasBonus; }
    void SetRandTime();

private:
    Sequence EnableAnim();
};

}  // namespace game
