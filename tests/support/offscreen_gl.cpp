#include "tests/support/offscreen_gl.h"

#include <cstdlib>
#include <string_view>

namespace test_support {

bool GlRequired() {
    const char* ci = std::getenv("CI");
    return ci && ci[0] != '\0' && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

OffscreenGl::OffscreenGl(glm::ivec2 size) {
    platform::WindowOpenResult opened = platform::SdlWindow::Open({.size = size, .offscreen = true, .vsync = false});
    if (!opened.window) {
        failure = opened.message;
        return;
    }
    window = std::move(opened.window);
    device = engine::GlRenderDevice::Create(window->drawableSize(), &failure);
}

OffscreenGl::~OffscreenGl() { device.reset(); }

}  // namespace test_support
