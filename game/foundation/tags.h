// The scene tags components look each other up by.
#pragma once

#include <string_view>

namespace game {

struct Tags {
    static constexpr std::string_view Projectile = "Projectile";
    static constexpr std::string_view LevelController = "LevelController";
    static constexpr std::string_view StarsManager = "StarsManager";
    static constexpr std::string_view Cursor = "Cursor";
    static constexpr std::string_view SoundFX = "SoundFX";
    static constexpr std::string_view ModeCursor = "ModeCursor";
    static constexpr std::string_view Target = "Target";
};

}  // namespace game
