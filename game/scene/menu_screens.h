// The menus' side of the scene: the operations the layouts' buttons call, and the wiring of the
// menu controller, its windows and their components to the elements that fill their fields.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "game/scene/ui_screens.h"

namespace engine {
class AnimationLibrary;
struct Sprite;
}  // namespace engine

namespace game {

class HashIDs;
class LevelController;
class MenuController;
class Projectile;
class ScoreManager;
class SoundFX;
class StarsManager;

// Every operation a layout may name ("PlayButtonCLicked", "PauseGame(true)", "Settings.SetSound",
// "GameMode.OnClick", …), bound to this menu controller.
UiOperations MenuOperations(MenuController& menu);

struct MenuWiring {
    MenuController* menu = nullptr;
    LevelController* levelController = nullptr;
    ScoreManager* scoreManager = nullptr;
    StarsManager* starsManager = nullptr;
    SoundFX* soundFX = nullptr;
    HashIDs* hash = nullptr;
    Projectile* projectile = nullptr;
    AnimationLibrary* animation = nullptr;
    std::function<const Sprite*(std::string_view picture)> sprite;
};

// The windows and panels whose comings and goings the trace reports, by their fields' names.
std::span<const std::string_view> TracedPanels();

// Puts the windows' components on the objects that fill their fields and sets every field of the
// menu controller and of those components; a field no element fills is a failure line.
void WireMenus(const UiFieldMap& fields, const MenuWiring& wiring);

}  // namespace game
