/*
 * Ties drawables and image effects to their scene's renderer: enabling joins it if there is one,
 * and disabling or destruction leaves the renderer actually joined.
 */
#include "engine/render/drawable.h"

#include "engine/core/scene.h"
#include "engine/render/image_effect.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {
std::uint64_t nextDrawableIndex = 1;
}  // namespace

Drawable::Drawable(DrawableKind kind) : kind_(kind), creationIndex_(nextDrawableIndex++) {}

Drawable::~Drawable() {
    // Leaving here as well keeps the renderer from holding a pointer to a destroyed drawable that
    // is still joined.
    if (renderer_) renderer_->Leave(*this);
}

void Drawable::OnEnable() {
    if (Renderer* renderer = Renderer::Of(scene())) renderer->Join(*this);
}

void Drawable::OnDisable() {
    if (renderer_) renderer_->Leave(*this);
}

ImageEffect::~ImageEffect() {
    if (renderer_) renderer_->Leave(*this);
}

void ImageEffect::OnEnable() {
    if (Renderer* renderer = Renderer::Of(scene())) renderer->Join(*this);
}

void ImageEffect::OnDisable() {
    if (renderer_) renderer_->Leave(*this);
}

}  // namespace engine
