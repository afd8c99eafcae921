#include "engine/render/screen.h"

#include <string>

#include "engine/core/scene.h"
#include "engine/core/session.h"
#include "platform/log/log.h"

namespace engine {

Screen& Screen::Of(const Scene& scene) { return scene.session().screen(); }

void Screen::SetResolution(int newWidth, int newHeight) {
    if (newWidth <= 0 || newHeight <= 0) {
        platform::Log::Warning("Screen: ignored a resolution of " + std::to_string(newWidth) + " x " +
                               std::to_string(newHeight) + "; keeping " + std::to_string(width_) + " x " +
                               std::to_string(height_));
        return;
    }
    if (newWidth == width_ && newHeight == height_) return;
    width_ = newWidth;
    height_ = newHeight;
    ++version_;
}

}  // namespace engine
