// The UI's faces: Comfortaa Regular and Bold, a friendly rounded face from Debian that covers
// Latin, Latin Extended and Cyrillic, so every language the game speaks.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/text/font.h"

namespace engine {

inline constexpr FontRequest UI_FONT_REGULAR{"Comfortaa", "Regular",
                                             "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
                                             "fonts-comfortaa"};
inline constexpr FontRequest UI_FONT_BOLD{"Comfortaa", "Bold", "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
                                          "fonts-comfortaa"};

struct UiFonts {
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;

    // Finds and loads both faces; a path that is not empty is used instead of the search. False,
    // with one sentence in *error for the start-up failure, when either cannot be had.
    bool Load(std::string_view regularPath, std::string_view boldPath, std::string* error);
};

}  // namespace engine
