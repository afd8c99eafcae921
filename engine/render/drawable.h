// The base of everything the renderer draws. A drawable joins the renderer of its scene when it
// becomes active and enabled and leaves when it stops being so, as a collider takes part in its
// physics world, so a frame walks the renderer's lists rather than every object.
#pragma once

#include <cstdint>

#include "engine/core/component.h"

namespace engine {

class Renderer;

enum class DrawableKind : std::uint8_t {
    // World pass, seen through the main camera.
    Sprite,
    Line,
    Mesh,
    TextMesh,
    // UI pass, on a canvas.
    Image,
    Text,
};

class Drawable : public Component {
public:
    ~Drawable() override;

    DrawableKind kind() const { return kind_; }
    bool onCanvas() const { return kind_ >= DrawableKind::Image; }
    // Whether it is in its renderer's lists now.
    bool registered() const { return renderer_ != nullptr; }

    // A subclass that overrides these calls them.
    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Drawable(DrawableKind kind);

private:
    friend class Renderer;
    DrawableKind kind_;
    Renderer* renderer_ = nullptr;
    std::int32_t slot_ = -1;        // index in the renderer's list of its pass
    std::uint64_t creationIndex_;   // the last tie-break of the drawing order
};

}  // namespace engine
