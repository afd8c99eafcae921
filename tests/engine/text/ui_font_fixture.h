// The UI's real faces for the text tests, loaded once per test binary.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/text/ui_fonts.h"

namespace engine::test {

// Null, with the reason as a test failure, when the faces are not installed.
inline UiFonts* LoadedUiFonts() {
    static UiFonts fonts;
    static std::string error;
    static const bool loaded = fonts.Load("", "", &error);
    if (!loaded) ADD_FAILURE() << error;
    return loaded ? &fonts : nullptr;
}

}  // namespace engine::test
