/*
 * Moves the content by changing its anchoredPosition, then measures it against the viewport and
 * shifts it back inside. ScrollToStart goes through ScrollBy, so both keep the same axis and edge
 * rules. The UI system learns of the view on enable and is told to forget it on disable or
 * destruction.
 */
#include "engine/ui/scroll_rect.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

ScrollRect::~ScrollRect() {
    if (system_) system_->Leave(*this);
}

void ScrollRect::Awake() { rect_ = gameObject().GetComponent<RectTransform>(); }

void ScrollRect::OnEnable() {
    if (UiSystem* ui = UiSystem::Of(scene())) ui->Join(*this);
}

void ScrollRect::OnDisable() {
    if (system_) system_->Leave(*this);
}

void ScrollRect::ContentBounds(glm::vec2& min, glm::vec2& max) const {
    const UiRect r = content->rect();
    // This position is relative to the nearest RectTransform above the content, so the bounds
    // compare with the viewport only when that is the viewport itself.
    const glm::vec2 at = content->PositionInParent();
    min = r.min + at;
    max = r.max + at;
}

void ScrollRect::ScrollBy(glm::vec2 delta) {
    if (!content || !rect_) return;
    if (horizontal) content->anchoredPosition.x += delta.x;
    if (vertical) content->anchoredPosition.y += delta.y;
    const UiRect view = rect_->rect();
    glm::vec2 lo, hi;
    // Measured after the move, since the bounds depend on anchoredPosition.
    ContentBounds(lo, hi);
    glm::vec2 shift(0.0f);
    if (horizontal) {
        if (hi.x - lo.x > view.size().x) {
            if (lo.x > view.min.x) shift.x = view.min.x - lo.x;
            if (hi.x < view.max.x) shift.x = view.max.x - hi.x;
        } else {
            shift.x = view.min.x - lo.x;
        }
    }
    if (vertical) {
        if (hi.y - lo.y > view.size().y) {
            // With a viewport from -50 to 50 and content from -280 to 20, the gap at the top gives
            // a shift of 30, back to -250 to 50.
            if (hi.y < view.max.y) shift.y = view.max.y - hi.y;
            if (lo.y > view.min.y) shift.y = view.min.y - lo.y;
        } else {
            shift.y = view.max.y - hi.y;
        }
    }
    content->anchoredPosition += shift;
}

void ScrollRect::ScrollToStart() {
    if (!content || !rect_) return;
    const UiRect view = rect_->rect();
    glm::vec2 lo, hi;
    ContentBounds(lo, hi);
    // Left edge to the viewport's left, top edge to its top; ScrollBy keeps it inside.
    ScrollBy(glm::vec2(view.min.x - lo.x, view.max.y - hi.y));
}

glm::vec2 ScrollRect::normalizedPosition() const {
    if (!content || !rect_) return glm::vec2(0.0f);
    const UiRect view = rect_->rect();
    glm::vec2 lo, hi;
    ContentBounds(lo, hi);
    glm::vec2 at(0.0f);
    const float rangeX = (hi.x - lo.x) - view.size().x;
    const float rangeY = (hi.y - lo.y) - view.size().y;
    // Content that fits has no positive range and stays at 0, which also avoids dividing by zero.
    if (rangeX > 0.0f) at.x = (view.min.x - lo.x) / rangeX;
    if (rangeY > 0.0f) at.y = (hi.y - view.max.y) / rangeY;
    return at;
}

}  // namespace engine
