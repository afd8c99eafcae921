// The size of the picture the game draws, in pixels: one per session, set by the app from its
// window or its headless settings; cameras take their aspect ratio from it and the UI canvas its
// scale.
#pragma once

#include <cstdint>

namespace engine {

class Scene;

// Screen coordinates are pixels with the origin at the bottom-left corner, x right, y up.
class Screen {
public:
    // The screen of the scene's session.
    static Screen& Of(const Scene& scene);

    int width() const { return width_; }
    int height() const { return height_; }
    float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }
    // Keeps the previous size (and logs a line) when either side is not positive, so that a
    // minimised window never makes a camera divide by zero.
    void SetResolution(int newWidth, int newHeight);
    // Grows with every change of size, so that what depends on the size can tell it is stale.
    std::uint64_t version() const { return version_; }

private:
    int width_ = 1080;
    int height_ = 1920;
    std::uint64_t version_ = 0;
};

}  // namespace engine
