/*
 * Enrols an image with the scene's UI system while it is enabled and withdraws it on disable or
 * destruction.
 */
#include "engine/ui/image.h"

#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

Image::~Image() {
    if (ui_) ui_->Leave(*this);
}

RectTransform* Image::rectTransform() const {
    // Null also stands for "not looked up yet", so a missing RectTransform is searched for again
    // on the next call.
    if (!rect_) rect_ = gameObject().GetComponent<RectTransform>();
    return rect_;
}

void Image::OnEnable() {
    Drawable::OnEnable();
    if (UiSystem* ui = UiSystem::Of(scene())) ui->Join(*this);
}

void Image::OnDisable() {
    Drawable::OnDisable();
    if (ui_) ui_->Leave(*this);
}

RectTransform* Text::rectTransform() const {
    if (!rect_) rect_ = gameObject().GetComponent<RectTransform>();
    return rect_;
}

}  // namespace engine
