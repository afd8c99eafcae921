/*
 * Opens an offscreen SDL window, then creates the GL device on it; whichever step fails leaves its
 * message in failure and device null.
 */
#include "tests/support/offscreen_gl.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string_view>

namespace test_support {

void KeepGlDriverLoaded() {
    for (const char* lib : {"libGLdispatch.so.0", "libEGL_mesa.so.0", "libGLX_mesa.so.0",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
        // The result is ignored, so a library that cannot be loaded is passed over; RTLD_NODELETE
        // keeps a loaded one mapped even after dlclose.
        dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
}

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
    KeepGlDriverLoaded();
    device = engine::GlRenderDevice::Create(window->drawableSize(), &failure);
}

OffscreenGl::~OffscreenGl() { device.reset(); }

}  // namespace test_support
