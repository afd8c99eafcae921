/*
 * Routes pointer presses and keyboard focus to the buttons, toggles and scroll views of one scene.
 * Components join on enable and leave on disable or destruction, and back pointers on both sides
 * keep the lists in step. HitAt decides what lies on top at a point and serves presses, focus and
 * Submit alike. PointerDown stores a press per pointer id, PointerMove may turn it into a drag,
 * and PointerUp taps the selectable if no drag began and the pointer is still over it.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "platform/log/log.h"

namespace engine {

namespace {

// The last item fills the gap, so removal moves a single element but does not keep the list's
// order.
template <class T>
void Remove(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return;
    *it = list.back();
    list.pop_back();
}

// Which of two rectangles is hit first: the canvas drawn later, then the one drawn later on it.
std::pair<int, int> HitOrder(const RectTransform& r) {
    const Canvas* c = r.canvas();
    return {c ? c->sortingOrder : 0, r.drawOrder()};
}

}  // namespace

UiSystem::UiSystem(Scene& scene) : scene_(&scene), sceneSerial_(scene.serial()) {
    registered_ = scene.RegisterSystem(*this);
    if (!registered_) platform::Log::Error("UI: a second UI system was made for one scene; the first one keeps it.");
    selectables_.reserve(128);
    scrolls_.reserve(16);
    images_.reserve(256);
    presses_.reserve(16);
    // Components enabled before this system existed found none to join in their OnEnable, so they
    // are collected here.
    if (registered_) Adopt(scene);
}

UiSystem::~UiSystem() {
    // Components may outlive the system; clearing their back pointers keeps their later OnDisable
    // or destructor from calling into it.
    for (Selectable* s : selectables_) {
        s->system_ = nullptr;
        s->pressed_ = false;
        s->focused_ = false;
    }
    for (ScrollRect* s : scrolls_) s->system_ = nullptr;
    for (Image* i : images_) i->ui_ = nullptr;
    // The scene may already be gone, so scene_ is followed only after IsLive accepts it.
    if (registered_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
}

UiSystem* UiSystem::Of(const Scene& scene) { return scene.GetSystem<UiSystem>(); }

void UiSystem::Adopt(Scene& scene) {
    for (const auto& object : scene.objects()) {
        if (object->destroyed() || !object->activeInHierarchy()) continue;
        for (const auto& c : object->components()) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* s = dynamic_cast<Selectable*>(c.get())) Join(*s);
            if (auto* s = dynamic_cast<ScrollRect*>(c.get())) Join(*s);
            if (auto* i = dynamic_cast<Image*>(c.get())) Join(*i);
        }
    }
}

void UiSystem::Join(Selectable& s) {
    // Makes joining twice harmless; a second entry in the list would survive Leave, which removes
    // one.
    if (s.system_ == this) return;
    s.system_ = this;
    selectables_.push_back(&s);
}

void UiSystem::Leave(Selectable& s) {
    if (s.system_ != this) return;
    // Drops the focus while the component still exists, so focused_ cannot dangle.
    if (focused_ == &s) SetFocus(nullptr);
    s.system_ = nullptr;
    s.pressed_ = false;
    Remove(selectables_, &s);
    // The press itself stays, without its target, so a later release taps nothing.
    for (Press& p : presses_)
        if (p.selectable == &s) p.selectable = nullptr;
}

void UiSystem::Join(ScrollRect& s) {
    if (s.system_ == this) return;
    s.system_ = this;
    scrolls_.push_back(&s);
}

void UiSystem::Leave(ScrollRect& s) {
    if (s.system_ != this) return;
    s.system_ = nullptr;
    Remove(scrolls_, &s);
    for (Press& p : presses_)
        if (p.scroll == &s) p.scroll = nullptr;
}

void UiSystem::Join(Image& image) {
    if (image.ui_ == this) return;
    image.ui_ = this;
    images_.push_back(&image);
}

void UiSystem::Leave(Image& image) {
    if (image.ui_ != this) return;
    image.ui_ = nullptr;
    Remove(images_, &image);
}

UiSystem::Hit UiSystem::HitAt(glm::vec2 p) const {
    Hit hit;
    const RectTransform* top = nullptr;
    std::pair<int, int> topOrder{0, 0};
    auto consider = [&](const RectTransform* rect) {
        if (!rect || !rect->ContainsScreenPoint(p)) return false;
        const std::pair<int, int> order = HitOrder(*rect);
        // On equal order the earlier find stays, so a button is not displaced by the image on its
        // own object.
        if (top && order <= topOrder) return false;
        top = rect;
        topOrder = order;
        return true;
    };
    for (Selectable* s : selectables_)
        if (consider(s->rectTransform())) hit.selectable = s;
    for (Image* image : images_) {
        if (!image->raycastTarget || !consider(image->rectTransform())) continue;
        // A picture on a button (its icon) passes the press to the button.
        Selectable* owner = image->gameObject().GetComponentInParent<Selectable>();
        // Null clears a button found further down: a backdrop with order 9 over a button with
        // order 4 takes the press and nothing is tapped.
        hit.selectable = owner && owner->system_ == this ? owner : nullptr;
    }
    if (top) {
        hit.taken = true;
        // Starts at the hit object itself and stops at the innermost scroll view under the point,
        // so a drag that begins on a button in a list can scroll that list.
        for (const Transform* t = &top->transform(); t; t = t->parent()) {
            auto* scroll = t->gameObject().GetComponent<ScrollRect>();
            if (scroll && scroll->system_ == this && scroll->rectTransform() &&
                scroll->rectTransform()->ContainsScreenPoint(p)) {
                hit.scroll = scroll;
                break;
            }
        }
        return hit;
    }
    // Reached only when no selectable or raycast image was hit: a press on the bare viewport can
    // still start a drag.
    for (ScrollRect* s : scrolls_) {
        const RectTransform* rect = s->rectTransform();
        if (consider(rect)) hit.scroll = s;
    }
    hit.taken = hit.scroll != nullptr;
    return hit;
}

Selectable* UiSystem::SelectableAt(glm::vec2 screenPoint) const { return HitAt(screenPoint).selectable; }

bool UiSystem::TakesPress(glm::vec2 screenPoint) const { return HitAt(screenPoint).taken; }

UiSystem::Press* UiSystem::FindPress(int pointerId) {
    for (Press& p : presses_)
        if (p.pointerId == pointerId) return &p;
    return nullptr;
}

void UiSystem::EndPress(Press& press) {
    // Has to come before the next line, which overwrites this press with the last one in the list.
    if (press.selectable) press.selectable->pressed_ = false;
    press = presses_.back();
    presses_.pop_back();
}

void UiSystem::SetFocus(Selectable* s) {
    // Clearing the old flag before setting the new one also works when both are the same
    // selectable.
    if (focused_) focused_->focused_ = false;
    focused_ = s;
    if (focused_) focused_->focused_ = true;
}

bool UiSystem::Reachable(const Selectable& s) const {
    if (s.system_ != this || !s.interactable || !s.isActiveAndEnabled() || !s.rectTransform()) return false;
    // Tests the centre with the same hit rules as a press, so a button behind a backdrop or
    // scrolled out of its viewport there cannot be reached by keyboard.
    return HitAt(s.rectTransform()->ScreenCenter()).selectable == &s;
}

void UiSystem::MoveFocus(int step) {
    focusOrder_.clear();
    for (Selectable* s : selectables_)
        if (Reachable(*s)) focusOrder_.push_back(s);
    if (focusOrder_.empty()) {
        SetFocus(nullptr);
        return;
    }
    // Reading order on the screen: rows from the top (y grows upwards), then from the left.
    std::sort(focusOrder_.begin(), focusOrder_.end(), [](const Selectable* a, const Selectable* b) {
        const glm::vec2 pa = a->rectTransform()->ScreenCenter(), pb = b->rectTransform()->ScreenCenter();
        if (std::abs(pa.y - pb.y) > 1.0f) return pa.y > pb.y;
        return pa.x < pb.x;
    });
    const auto at = std::find(focusOrder_.begin(), focusOrder_.end(), focused_);
    const int n = static_cast<int>(focusOrder_.size());
    int index = 0;
    // Nothing focused, or the focus is no longer reachable: a forward step starts at the first
    // entry, a backward step at the last.
    if (at == focusOrder_.end()) {
        index = step >= 0 ? 0 : n - 1;
    } else {
        // Adding n before the second remainder keeps the index from going negative: with n = 3, a
        // step of -1 from 0 gives (-1 + 3) % 3 = 2.
        index = ((static_cast<int>(at - focusOrder_.begin()) + step) % n + n) % n;
    }
    SetFocus(focusOrder_[static_cast<std::size_t>(index)]);
}

bool UiSystem::Submit() {
    // A focused selectable that has since been covered or disabled is passed over, and the topmost
    // default one is tried instead.
    if (focused_ && Reachable(*focused_)) return focused_->Tap();
    Selectable* chosen = nullptr;
    std::pair<int, int> chosenOrder{0, 0};
    for (Selectable* s : selectables_) {
        if (!s->isDefault || !Reachable(*s)) continue;
        const std::pair<int, int> order = HitOrder(*s->rectTransform());
        if (chosen && order <= chosenOrder) continue;
        chosen = s;
        chosenOrder = order;
    }
    return chosen && chosen->Tap();
}

void UiSystem::Input(Scene& scene) {
    const InputSystem* input = InputSystem::Of(scene);
    if (!input) return;
    // Focus moves come before Submit, so when both keys go down together the newly focused
    // selectable is tapped.
    if (input->GetKeyDown(Key::FocusNext)) MoveFocus(1);
    if (input->GetKeyDown(Key::FocusPrevious)) MoveFocus(-1);
    if (input->GetKeyDown(Key::Submit)) Submit();
}

bool UiSystem::PointerDown(int pointerId, glm::vec2 screenPos) {
    // A finger or the mouse takes over from the keyboard.
    SetFocus(nullptr);
    // A second down without an up in between ends the older press without a tap, keeping one press
    // per pointer id.
    if (Press* earlier = FindPress(pointerId)) EndPress(*earlier);
    const Hit hit = HitAt(screenPos);
    if (!hit.taken) return false;
    Press press{pointerId, hit.selectable, hit.scroll, screenPos, screenPos, false};
    // A disabled selectable still takes the press, so it does not fall through to the world, but
    // it does not show as pressed.
    if (press.selectable) press.selectable->pressed_ = press.selectable->interactable;
    presses_.push_back(press);
    return true;
}

void UiSystem::PointerMove(int pointerId, glm::vec2 screenPos) {
    Press* press = FindPress(pointerId);
    if (!press) return;
    if (press->scroll && !press->dragging) {
        const Canvas* canvas = press->scroll->rectTransform() ? press->scroll->rectTransform()->canvas() : nullptr;
        const float scale = canvas ? canvas->scaleFactor() : 1.0f;
        // The distance is compared in canvas units: at a scale of 2, 20 pixels are 10 units and
        // stay below the default threshold of 12, while 26 pixels are 13 and start the drag.
        if (glm::length(screenPos - press->start) / scale > press->scroll->dragThreshold) {
            press->dragging = true;
            if (press->selectable) press->selectable->pressed_ = false;
            // Once a drag begins the tap is lost for good, even if the pointer returns to the
            // button.
            press->selectable = nullptr;
        }
    }
    if (press->dragging) {
        // The scroll view may have left during the drag; the press then stays a drag that moves
        // nothing.
        if (press->scroll) {
            const Canvas* canvas = press->scroll->rectTransform() ? press->scroll->rectTransform()->canvas() : nullptr;
            press->scroll->ScrollBy((screenPos - press->last) / (canvas ? canvas->scaleFactor() : 1.0f));
        }
    } else if (Selectable* s = press->selectable) {
        // Sliding off the button releases its look and sliding back presses it again.
        s->pressed_ = s->interactable && s->rectTransform() && s->rectTransform()->ContainsScreenPoint(screenPos);
    }
    // Updated before the threshold is reached too, so the drag begins with the latest step alone:
    // moves to 20 and then 26 pixels scroll by 6, not 26.
    press->last = screenPos;
}

void UiSystem::PointerUp(int pointerId, glm::vec2 screenPos) {
    Press* found = FindPress(pointerId);
    if (!found) return;
    // Copied because EndPress puts another press in this slot or removes it from the list.
    const Press press = *found;
    EndPress(*found);
    // The tap's handler may switch the UI about; the press is already gone.
    Selectable* s = press.selectable;
    if (!press.dragging && s && s->rectTransform() && s->rectTransform()->ContainsScreenPoint(screenPos)) s->Tap();
}

}  // namespace engine
