// The art commands of the executable: the contact sheet of every picture, and a picture
// rendered to PNG (the desktop icons are made this way by the build).
#pragma once

#include <string>
#include <vector>

#include "app/picture_groups.h"
#include "engine/art/atlas_builder.h"

namespace app {

// The pictures a start renders, as the art tools and the benchmarks see them: every SVG under
// assetsDir/art except the backdrops, the icon and the menus' kit goes into one field atlas at
// its nominal size (its width and height, pixels on a 1920-pixel-high screen) scaled to
// screenHeight; each backdrop is a page of its own. False with a reason if a source is unreadable.
bool FieldAtlas(const std::string& assetsDir, int screenHeight, engine::AtlasBuilder* builder, std::string* error);
bool Backdrop(const std::string& assetsDir, const std::string& name, int screenHeight, engine::AtlasBuilder* builder,
              std::string* error);

// argv[0] is "art". Returns the process exit code.
int RunArtTool(int argc, char** argv);

}  // namespace app
