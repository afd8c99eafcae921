// The size of the screen the game draws to, in pixels; the app sets it from its window or its
// headless settings, and cameras take their aspect ratio from it.
#pragma once

namespace engine {

// Screen coordinates are pixels with the origin at the bottom-left corner, x right, y up.
struct Screen {
    static inline int width = 1080;
    static inline int height = 1920;

    // Keeps the previous size (and logs a line) when either side is not positive, so that a
    // minimised window never makes a camera divide by zero.
    static void SetResolution(int newWidth, int newHeight);
    static float aspect() { return static_cast<float>(width) / static_cast<float>(height); }
};

}  // namespace engine
