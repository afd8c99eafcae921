/*
 * Places a rectangle by adding up anchored positions along its parent chain, tests points against
 * it with the edges included, and runs a button's callback when its conditions hold.
 */
#include "engine/ui/widgets.h"

#include "engine/core/game_object.h"

namespace engine {

glm::vec2 RectTransform::CanvasCenter() const {
    glm::vec2 center = anchoredPosition;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        if (const auto* r = t->gameObject().GetComponent<RectTransform>()) center += r->anchoredPosition;
    }
    return center;
}

bool RectTransform::Contains(glm::vec2 p) const {
    const glm::vec2 c = CanvasCenter();
    return p.x >= c.x - size.x * 0.5f && p.x <= c.x + size.x * 0.5f && p.y >= c.y - size.y * 0.5f &&
           p.y <= c.y + size.y * 0.5f;
}

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled() || !onClick) return false;
    if (oneTapPerShowing && tapped_) return false;
    // Set before the callback, so a nested Click from onClick is already refused under
    // oneTapPerShowing.
    tapped_ = true;
    onClick();
    return true;
}

}  // namespace engine
