// An OpenGL 3.3 context with no display for tests: SDL's offscreen driver, a hidden drawable of
// the asked size, and the GL drawing device on it. Tests that need pixels call Require() and
// are skipped, with the reason, only when this machine cannot make such a context; under CI
// (CI set in the environment) that is a failure instead, so a missing driver cannot hide.
#pragma once

#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "engine/render/gl/gl_render_device.h"
#include "platform/os/sdl/sdl_window.h"

namespace test_support {

struct OffscreenGl {
    std::unique_ptr<platform::SdlWindow> window;   // declared first: outlives the device
    std::unique_ptr<engine::GlRenderDevice> device;
    std::string failure;                           // why there is no device

    explicit OffscreenGl(glm::ivec2 size);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;
};

// True when the context must exist for the suite to pass (CI).
bool GlRequired();

// SDL unloads the GL driver when its video stops, and the driver's process-wide state (kept
// until exit by design) then shows in the sanitizer build as leaks from an unknown module. Kept
// loaded, that state stays reachable from the driver's globals and is no leak; our own
// allocations are checked as ever. Loads the driver's libraries when they are not yet loaded:
// call it before a window that may fail to open (SDL loads and unloads the driver inside), or
// after one that opened. A kept driver has read its environment (MESA_GL_VERSION_OVERRIDE) for
// the rest of the process.
void KeepGlDriverLoaded();

}  // namespace test_support

// Inside a test: skips (or fails under CI) when gl has no device.
#define TVX_REQUIRE_GL(gl)                                                                       \
    do {                                                                                         \
        if (!(gl).device) {                                                                      \
            if (::test_support::GlRequired()) FAIL() << "no offscreen GL context: " << (gl).failure; \
            GTEST_SKIP() << "no offscreen GL context on this machine: " << (gl).failure;         \
        }                                                                                        \
    } while (0)
