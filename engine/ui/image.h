// A picture on the canvas filling its RectTransform: plain, or sliced so that a panel's frame
// keeps its width however the panel is sized.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>

#include "engine/render/drawable.h"
#include "engine/render/sprite.h"

namespace engine {

class RectTransform;
class Selectable;
class UiSystem;

enum class ImageType : std::uint8_t {
    Simple,
    Sliced,  // the sprite's border stays at its pixel size (one canvas unit per pixel); the middle stretches
};

class Image : public Drawable {
public:
    Image() : Drawable(DrawableKind::Image) {}

    const Sprite* sprite = nullptr;  // null: a flat colour
    glm::vec4 color{1.0f};           // straight alpha
    ImageType type = ImageType::Simple;
    // Takes presses over it, so they never reach the world (a modal backdrop); buttons, toggles
    // and scroll views take theirs whatever this says.
    bool raycastTarget = false;

    // The button or toggle whose look this image shows, if any.
    const Selectable* lookOf() const { return lookOf_; }
    RectTransform* rectTransform() const;

    ~Image() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Selectable;
    friend class UiSystem;
    const Selectable* lookOf_ = nullptr;
    UiSystem* ui_ = nullptr;
    mutable RectTransform* rect_ = nullptr;
};

}  // namespace engine
