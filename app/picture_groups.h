// The atlas pages a window draws the game's pictures from: the field (every picture of the play
// field, its effects and the HUD), the menus' kit (the pictures its manifest lists) and one page
// for each backdrop. The skins stay out: only the one in use is drawn, on its own.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/picture_atlases.h"

namespace app {

// Every SVG under assetsDir/art but for the backdrops, the icon, the kit's folder and the skins,
// as paths under assets/ ("art/field/stone.svg"), sorted; empty when there are none.
std::vector<std::string> FieldPicturePaths(const std::string& assetsDir);
std::vector<std::string> BackdropNames(const std::string& assetsDir);

// False with one sentence when the art folder or the kit's manifest cannot be read.
bool GamePictureGroups(const std::string& assetsDir, std::vector<engine::PictureGroup>* groups, std::string* error);

}  // namespace app
