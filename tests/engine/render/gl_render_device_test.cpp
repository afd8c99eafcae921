// What only the GL device has: GL's own errors counted (and logged by the debug output in Debug
// builds), and a context older than OpenGL 3.3 refused with one sentence.
#include "engine/render/gl/gl_render_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/log/log.h"
#include "tests/support/offscreen_gl.h"

namespace engine {
namespace {

// The test reads the error count three times: zero after set-up, at least one after a deliberate
// bad call, and zero again because taking the count resets it.
TEST(GlRenderDeviceTest, GlErrorsAreCountedOnceTakenAndLoggedInDebugBuilds) {
    test_support::OffscreenGl gl({32, 32});
    TVX_REQUIRE_GL(gl);
    // This first reading must be zero. An error left over from creating the device would let the
    // check after glEnable pass on its own.
    EXPECT_EQ(gl.device->TakeErrorCount(), 0);
    // The capture starts after the device exists, so that the exact line count below covers only
    // the bad call.
    platform::ScopedLogCapture log;
    glEnable(0x7fff);  // no such capability: GL_INVALID_ENUM, made outside the device on purpose
    EXPECT_GE(gl.device->TakeErrorCount(), 1);
    EXPECT_EQ(gl.device->TakeErrorCount(), 0) << "taking the count clears it";
#ifndef NDEBUG
    // The lines are counted only when NDEBUG is undefined. Each comparison adds 0 or 1, so lines
    // of other levels don't disturb the sum.
    int errorLines = 0;
    for (const platform::LogLine& line : log.lines) errorLines += line.level == platform::LogLevel::Error;
    EXPECT_EQ(errorLines, 1) << "the debug output reports the error as it happens";
#endif
    EXPECT_FALSE(gl.device->description().empty());
}

// Sets an environment variable for the length of a scope and puts the earlier state back at its
// end, even when a skip or a failed assertion leaves the test early.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        // An empty optional means the variable did not exist, so it is removed again rather than
        // left set to an empty text.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Builds its window and context with plain SDL calls, so that the refusal comes from
// GlRenderDevice::Create itself and not from opening a window.
TEST(GlRenderDeviceTest, AContextOlderThanThreeThreeIsRefusedWithOneSentence) {
    // Mesa can be told to offer less than it has; other drivers ignore this and the test skips.
    ScopedEnv older("MESA_GL_VERSION_OVERRIDE", "3.0");
    test_support::KeepGlDriverLoaded();
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The hint matters only while SDL picks its video driver, so it is reset right after the
    // initialisation and does not leak into later tests.
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_Window* window = SDL_CreateWindow("old", 0, 0, 32, 32, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    std::string error;
    std::unique_ptr<GlRenderDevice> device;
    // The order of the conditions matters: epoxy_gl_version needs a current context. It returns
    // ten times the major version plus the minor, so 3.0 gives 30 and 3.3 gives 33.
    const bool older33 = context && SDL_GL_MakeCurrent(window, context) == 0 && epoxy_gl_version() < 33;
    if (older33) device = GlRenderDevice::Create({32, 32}, &error);
    // Everything is torn down before the skip and the checks, because GTEST_SKIP returns from the
    // test. Only the device pointer, the error text and the flag are needed afterwards.
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    if (!older33) {
        GTEST_SKIP() << "the driver gave OpenGL 3.3 or later despite MESA_GL_VERSION_OVERRIDE (not Mesa, or Mesa "
                        "already loaded earlier in this process)";
    }
    EXPECT_EQ(device, nullptr);
    EXPECT_TRUE(error.starts_with("Tarvonix needs OpenGL 3.3, but the graphics driver offers only OpenGL 3.0"))
        << error;
    // No line break and a full stop at the end are how the one sentence is checked.
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_TRUE(error.ends_with(".")) << error;
}

// The same refusal one step earlier: opening the platform window fails with its own error code and
// message, before a render device is involved.
TEST(GlRenderDeviceTest, AWindowThatCannotHaveThreeThreeSaysSo) {
    ScopedEnv older("MESA_GL_VERSION_OVERRIDE", "3.0");
    test_support::KeepGlDriverLoaded();
    platform::WindowOpenResult opened = platform::SdlWindow::Open({.size = {32, 32}, .offscreen = true});
    if (opened.window) {
        GTEST_SKIP() << "the driver gave OpenGL 3.3 despite MESA_GL_VERSION_OVERRIDE (not Mesa, or Mesa already "
                        "loaded earlier in this process)";
    }
    EXPECT_EQ(opened.error, platform::WindowError::NoOpenGl);
    EXPECT_TRUE(opened.message.starts_with("Tarvonix needs OpenGL 3.3, which this computer's graphics driver does not give"))
        << opened.message;
}

}  // namespace
}  // namespace engine
