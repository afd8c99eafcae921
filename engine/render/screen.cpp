#include "engine/render/screen.h"

#include <string>

#include "platform/log/log.h"

namespace engine {

void Screen::SetResolution(int newWidth, int newHeight) {
    if (newWidth <= 0 || newHeight <= 0) {
        platform::Log::Warning("Screen: ignored a resolution of " + std::to_string(newWidth) + " x " +
                               std::to_string(newHeight) + "; keeping " + std::to_string(width) + " x " +
                               std::to_string(height));
        return;
    }
    width = newWidth;
    height = newHeight;
}

}  // namespace engine
