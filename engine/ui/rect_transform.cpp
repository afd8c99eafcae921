/*
 * Resolves anchors, pivots and Transforms into rectangles, affine maps, clips and group colours by
 * walking from a rectangle up through its parents. Refresh caches the links to the parent, canvas,
 * nearest scroll view and group until the scene's structure version changes, and the methods that
 * read those links call it first. Sizes and positions are not cached, so a changed anchor or
 * offset shows in the next call. LocalToCanvas chains the local maps up to the root, LocalToScreen
 * adds the canvas scale, and hit testing runs that map backwards.
 */
#include "engine/ui/rect_transform.h"

#include "engine/ui/canvas_group.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/scroll_rect.h"

namespace engine {

bool Affine2::Inverse(Affine2& out) const {
    const float det = x.x * y.y - y.x * x.y;
    // Written as a negated comparison so that a NaN determinant is rejected along with one near
    // zero, before the divisions below.
    if (!(std::abs(det) > 1e-12f)) return false;
    Affine2 r;
    r.x = glm::vec2(y.y, -x.y) / det;
    r.y = glm::vec2(-y.x, x.x) / det;
    r.t = -(r.x * t.x + r.y * t.y);
    out = r;
    return true;
}

void RectTransform::StretchToParent(float inset) {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    anchoredPosition = glm::vec2(0.0f);
    // With a centred pivot, an inset of 10 in a parent 300 wide gives a sizeDelta of -20 and a
    // width of 280, 10 off each side.
    sizeDelta = glm::vec2(-2.0f * inset);
}

void RectTransform::Refresh() const {
    const std::uint64_t version = scene().structureVersion();
    if (cacheVersion_ == version) return;
    cacheVersion_ = version;
    parent_ = nullptr;
    clipper_ = nullptr;
    group_ = gameObject().GetComponent<CanvasGroup>();
    groupRect_ = group_ ? this : nullptr;
    canvas_ = gameObject().GetComponent<Canvas>();
    // A canvas's own object ends the tree: parent_ and clipper_ stay null even when the object has
    // parents in the scene.
    if (canvas_) return;
    for (const Transform* t = transform().parent(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        auto* rect = o.GetComponent<RectTransform>();
        if (!parent_) parent_ = rect;
        // The walk starts at the parent, so a scroll view clips what lies below it but not its own
        // rectangle.
        if (!clipper_ && rect && o.GetComponent<ScrollRect>()) clipper_ = rect;
        if (!group_ && rect)
            if ((group_ = o.GetComponent<CanvasGroup>())) groupRect_ = rect;
        if (auto* c = o.GetComponent<Canvas>()) {
            canvas_ = c;
            break;
        }
    }
}

glm::vec4 RectTransform::groupColor() const {
    Refresh();
    glm::vec4 color(1.0f);
    // Hops from group to group rather than through every parent. Two nested groups with alpha 0.5
    // give 0.25; a disabled group adds nothing, but the walk goes on past it.
    for (const RectTransform* r = groupRect_; r;) {
        if (r->group_->isActiveAndEnabled()) color *= r->group_->color;
        const RectTransform* above = r->parentRect();
        if (!above) break;
        above->Refresh();
        r = above->groupRect_;
    }
    return color;
}

Canvas* RectTransform::canvas() const {
    Refresh();
    return canvas_;
}

RectTransform* RectTransform::parentRect() const {
    Refresh();
    return parent_;
}

namespace {

bool IsRoot(const RectTransform& r, const Canvas* canvas) { return canvas && &canvas->gameObject() == &r.gameObject(); }

}  // namespace

glm::vec2 RectTransform::size() const {
    Refresh();
    if (IsRoot(*this, canvas_)) return canvas_->size();
    const glm::vec2 parentSize = parent_ ? parent_->size() : canvas_ ? canvas_->size() : glm::vec2(0.0f);
    return (anchorMax - anchorMin) * parentSize + sizeDelta;
}

UiRect RectTransform::rect() const {
    const glm::vec2 s = size();
    // The pivot is the origin: a width of 200 with pivot 0.25 spans -50 to 150.
    return {-s * pivot, s * (glm::vec2(1.0f) - pivot)};
}

glm::vec2 RectTransform::PositionInParent() const {
    Refresh();
    if (IsRoot(*this, canvas_)) return canvas_->size() * pivot;
    const UiRect parent = parent_ ? parent_->rect() : UiRect{glm::vec2(0.0f), canvas_ ? canvas_->size() : glm::vec2(0.0f)};
    const glm::vec2 lo = parent.min + anchorMin * parent.size();
    const glm::vec2 hi = parent.min + anchorMax * parent.size();
    // In a parent 200 wide with a centred pivot, both x anchors at 1 give lo = hi = 100, so an
    // anchoredPosition of -20 puts the pivot at 80.
    return lo + (hi - lo) * pivot + anchoredPosition + glm::vec2(transform().localPosition);
}

Affine2 RectTransform::LocalToCanvas() const {
    Refresh();
    if (IsRoot(*this, canvas_)) return Affine2{{1.0f, 0.0f}, {0.0f, 1.0f}, canvas_->size() * pivot};
    const Transform& t = transform();
    const glm::vec3 ax = t.localRotation * glm::vec3(t.localScale.x, 0.0f, 0.0f);
    const glm::vec3 ay = t.localRotation * glm::vec3(0.0f, t.localScale.y, 0.0f);
    const Affine2 local{glm::vec2(ax), glm::vec2(ay), PositionInParent()};
    return parent_ ? parent_->LocalToCanvas() * local : local;
}

Affine2 RectTransform::LocalToScreen() const {
    const Canvas* c = canvas();
    const float scale = c ? c->scaleFactor() : 1.0f;
    const Affine2 toScreen{{scale, 0.0f}, {0.0f, scale}, glm::vec2(0.0f)};
    return toScreen * LocalToCanvas();
}

glm::vec2 RectTransform::ScreenCenter() const { return LocalToScreen().Apply(rect().center()); }

bool RectTransform::ContainsScreenPoint(glm::vec2 screenPoint) const {
    // The point is taken back into local space, so a rotated or scaled rectangle is tested by its
    // true shape; one scaled to 0 has no inverse and is not hit.
    Affine2 inverse;
    if (!LocalToScreen().Inverse(inverse)) return false;
    if (!rect().Contains(inverse.Apply(screenPoint))) return false;
    return !hasClip() || screenClip().Contains(screenPoint);
}

bool RectTransform::hasClip() const {
    Refresh();
    return clipper_ != nullptr;
}

UiRect RectTransform::screenClip() const {
    Refresh();
    if (!clipper_) return {};
    const Affine2 m = clipper_->LocalToScreen();
    const UiRect r = clipper_->rect();
    // All four corners are mapped because a rotated viewport's min and max alone would not bound
    // it; the clip is the upright box around them.
    const glm::vec2 corners[4] = {m.Apply(r.min), m.Apply({r.max.x, r.min.y}), m.Apply(r.max), m.Apply({r.min.x, r.max.y})};
    UiRect box{corners[0], corners[0]};
    for (const glm::vec2& c : corners) {
        box.min = glm::min(box.min, c);
        box.max = glm::max(box.max, c);
    }
    if (clipper_->hasClip()) {
        const UiRect outer = clipper_->screenClip();
        box.min = glm::max(box.min, outer.min);
        box.max = glm::min(box.max, outer.max);
        // Viewports that do not overlap would leave max below min; raising it gives a box of zero
        // size instead of a negative one.
        box.max = glm::max(box.max, box.min);
    }
    return box;
}

int RectTransform::drawOrder() const {
    Refresh();
    // EnsureOrder writes order_ on the canvas's rectangles, so it has to run before the read
    // below.
    if (canvas_) canvas_->EnsureOrder();
    return order_;
}

}  // namespace engine
