/*
 * Shows or hides a button's star badge and starts its animation after a random delay. Start()
 * records the button's pose, which SetBonusState() puts back whenever there is no number to show.
 * Each state change draws a new delay, so badges set together do not move in step.
 */
#include "game/menus/bonus_button.h"

#include <limits>
#include <string>

#include "engine/animation/animator.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/widgets.h"

namespace game {

void BonusButton::Start() {
    SetRandTime();
    if (!rectTransform) return;
    originalScale = rectTransform->transform().localScale;
    originalRotation = rectTransform->transform().localRotation;
}

void BonusButton::OnEnable() { SetRandTime(); }

void BonusButton::SetRandTime() { waitTime = WaitSeconds{Random::Range(0.0f, MAX_ANIM_DELAY)}; }

// With (true, 0) the else branch clears the label and resets the pose, then control goes on to the
// shared end, which shows the star and starts the animation. Only a false val returns early.
void BonusButton::SetBonusState(bool val, int numStars) {
    SetRandTime();
    hasBonus = val;
    if (numStars >= 1 && val) {
        if (starText) starText->SetText("+" + std::to_string(numStars));
    } else {
        if (starText) starText->SetText("");
        // Not captured yet: the button has never been before its first frame.
        if (originalScale.x <= std::numeric_limits<float>::min()) originalScale = glm::vec3(1.5f);
        if (rectTransform) {
            rectTransform->transform().localScale = originalScale;
            rectTransform->transform().localRotation = originalRotation;
        }
        if (!val) {
            if (starAnim) starAnim->SetEnabled(false);
            if (starImage) starImage->gameObject().SetActive(false);
            return;
        }
    }
    // The delayed start is skipped while the button is hidden; the label and star are still set
    // below.
    if (gameObject().activeInHierarchy()) StartSequence(EnableAnim());
    if (numStars >= 1 && starText) starText->gameObject().SetActive(val);
    if (starImage) starImage->gameObject().SetActive(val);
}

Sequence BonusButton::EnableAnim() {
    co_await waitTime;
    if (starAnim) starAnim->SetEnabled(true);
}

}  // namespace game
