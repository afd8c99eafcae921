// The skins' side of the scene: the lottery and the collection inside the customize screen, the
// collection's cell, the skinner on the slingshot, the share sheet's screen, and the operations
// their buttons call. The skins themselves come from assets/art/skins/skins.json.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/scene/ui_screens.h"

namespace engine {
class AnimationLibrary;
class AssetCache;
class Material;
struct Sprite;
struct Texture;
}  // namespace engine

namespace game {

class Customize;
class CustomizePanel;
class HashIDs;
class MenuController;
class RandomBackground;
class ShareSheetScreen;
class Skinner;
class SoundFX;
class StarsManager;

// "Customize.HandleClick", "Customize.ShareNewItem" (the lottery's, on its buttons' panel) and
// the share sheet's "Share.CopyText", "Share.OpenFolder", "Share.Close"; replaces earlier entries.
void AddSkinOperations(UiOperations& operations);

struct SkinsWiring {
    MenuController* menu = nullptr;
    // The share sheet's screen, made before the menu controller (it takes the back key first).
    ShareSheetScreen* shareSheet = nullptr;
    StarsManager* starsManager = nullptr;
    SoundFX* soundFX = nullptr;
    HashIDs* hash = nullptr;
    AnimationLibrary* animation = nullptr;
    RandomBackground* randomBackground = nullptr;
    AssetCache* cache = nullptr;
    // A UI picture by kit name or path under art/.
    std::function<const Sprite*(std::string_view picture)> sprite;
    Material* rubberMaterial = nullptr;
    Material* slingshotMaterial = nullptr;
    Sprite* fork = nullptr;
    Sprite* pouch = nullptr;
    const Texture* defaultFrame = nullptr;  // skin 0's, as the scene loaded them
    const Texture* defaultFork = nullptr;
    const Texture* defaultPouch = nullptr;
    std::span<const char* const> backdrops;  // the field's backdrops, in the background's order
    std::vector<std::string>* failures = nullptr;
};

struct SkinsParts {
    Customize* customize = nullptr;
    CustomizePanel* customizePanel = nullptr;
    Skinner* skinner = nullptr;
    ShareSheetScreen* shareSheet = nullptr;
};

// Puts the lottery, the collection and the share sheet's screen on the objects that fill their
// fields, makes the skinner, and hands the menu controller the lottery and the skinner.
SkinsParts WireSkins(Scene& scene, const UiFieldMap& fields, const SkinsWiring& wiring);

}  // namespace game
