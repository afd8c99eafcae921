/*
 * Fits the game's picture into an output and keeps the resulting size and offset, counting the
 * changes of size. Both setters go through Accept first, so a rejected size leaves every field as
 * it was. They store the output and offset before their early return, because those can move while
 * the picture's size, and so the version, stays the same.
 */
#include "engine/render/screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "platform/log/log.h"

namespace engine {

// A limit of zero or less is off. A 2000 × 1000 output with maxAspect 0.5 gives a width of 500 at
// offset 750; an odd spare pixel falls to the right or top bar.
PictureRect FitPicture(glm::ivec2 output, float minAspect, float maxAspect) {
    const glm::ivec2 out = glm::max(output, glm::ivec2(1));
    const float aspect = static_cast<float>(out.x) / static_cast<float>(out.y);
    PictureRect r{{0, 0}, out};
    if (maxAspect > 0.0f && aspect > maxAspect) {
        r.size.x = std::clamp(static_cast<int>(std::lround(static_cast<float>(out.y) * maxAspect)), 1, out.x);
        r.offset.x = (out.x - r.size.x) / 2;
    } else if (minAspect > 0.0f && aspect < minAspect) {
        r.size.y = std::clamp(static_cast<int>(std::lround(static_cast<float>(out.x) / minAspect)), 1, out.y);
        r.offset.y = (out.y - r.size.y) / 2;
    }
    return r;
}

Screen& Screen::Of(const Scene& scene) { return scene.session().screen(); }

bool Screen::Accept(int newWidth, int newHeight) {
    if (newWidth > 0 && newHeight > 0) return true;
    platform::Log::Warning("Screen: ignored a resolution of " + std::to_string(newWidth) + " x " +
                           std::to_string(newHeight) + "; keeping " + std::to_string(width_) + " x " +
                           std::to_string(height_));
    return false;
}

void Screen::SetResolution(int newWidth, int newHeight) {
    if (!Accept(newWidth, newHeight)) return;
    output_ = {newWidth, newHeight};
    offset_ = {0, 0};
    if (newWidth == width_ && newHeight == height_) return;
    width_ = newWidth;
    height_ = newHeight;
    ++version_;
}

void Screen::SetOutput(glm::ivec2 output, float minAspect, float maxAspect) {
    if (!Accept(output.x, output.y)) return;
    const PictureRect r = FitPicture(output, minAspect, maxAspect);
    output_ = output;
    offset_ = r.offset;
    if (r.size.x == width_ && r.size.y == height_) return;
    width_ = r.size.x;
    height_ = r.size.y;
    ++version_;
}

}  // namespace engine
