// The size of the picture the game draws, in pixels: one per session, set by the app from its
// window or its headless settings; cameras take their aspect ratio from it and the UI canvas its
// scale. The picture may sit inside a larger output (a window wider than the picture's shape,
// pillarboxed): its offset there is shared by the renderer, which draws into that rectangle, and
// the app, which turns the window's pointer positions into screen points with it.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class Scene;

// Where a picture of a bounded shape sits in an output of any shape: as large as fits, centred.
struct PictureRect {
    glm::ivec2 offset{0};  // bottom-left corner in the output, pixels
    glm::ivec2 size{0};
    bool operator==(const PictureRect&) const = default;
};

// The whole output when its width / height lies within [minAspect, maxAspect]; else the largest
// rectangle of the nearest limit's shape, centred: bars at the sides of a wider output, above
// and below a narrower one. Every side is at least one pixel.
PictureRect FitPicture(glm::ivec2 output, float minAspect, float maxAspect);

// Screen coordinates are pixels with the origin at the bottom-left corner of the picture, x
// right, y up.
class Screen {
public:
    // The screen of the scene's session.
    static Screen& Of(const Scene& scene);

    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }
    // The picture fills the output: no offset, the output the picture's size. Keeps the previous
    // size (and logs a line) when either side is not positive, so that a minimised window never
    // makes a camera divide by zero.
    void SetResolution(int newWidth, int newHeight);
    // The picture fitted into an output (a window's drawable) by FitPicture; a size that is not
    // positive is kept out as SetResolution keeps it.
    void SetOutput(glm::ivec2 output, float minAspect, float maxAspect);
    // Grows with every change of the picture's size, so that what depends on the size can tell it
    // is stale (an offset alone changes no picture).
    std::uint64_t version() const { return version_; }

    glm::ivec2 outputSize() const { return output_; }
    glm::ivec2 offset() const { return offset_; }
    // An output pixel position (a window's pointer) as a screen point, and back.
    glm::vec2 OutputToScreen(glm::vec2 output) const { return output - glm::vec2(offset_); }
    glm::vec2 ScreenToOutput(glm::vec2 screen) const { return screen + glm::vec2(offset_); }

private:
    bool Accept(int newWidth, int newHeight);

    int width_ = 1080;
    int height_ = 1920;
    glm::ivec2 output_{1080, 1920};
    glm::ivec2 offset_{0};
    std::uint64_t version_ = 0;
};

}  // namespace engine
