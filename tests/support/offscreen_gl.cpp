#include "tests/support/offscreen_gl.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace test_support {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// SDL unloads the GL driver when its video stops, and the driver's process-wide state (kept
// until exit by design) then shows as leaks from an unknown module. Kept loaded, that state is
// reachable from the driver's globals and is no leak; our own allocations are checked as ever.
const bool kDriversPinned = [] {
    for (const char* lib : {"libGLdispatch.so.0", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
    return true;
}();
#endif

}  // namespace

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
