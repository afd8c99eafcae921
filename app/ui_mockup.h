// Screen mockups composed from the menus' kit: a mockup is an SVG that places kit pictures with
// <image href="relative/path.svg">; composing embeds each one so the game's rasterizer (which never
// follows a reference) can draw the whole screen.
#pragma once

#include <string>
#include <vector>

namespace app {

// One picture of the kit as assets/art/ui/kit.json lists it: its size in canvas pixels and, for a
// 9-slice picture, the borders (left, top, right, bottom) that keep their size when it is stretched.
struct KitEntry {
    std::string name;
    std::string file;  // under assets/, as the scene names it ("art/ui/button.svg")
    double width = 0, height = 0;
    bool sliced = false;
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Reads the kit's manifest; false with a reason when it is missing or malformed.
bool ReadKit(const std::string& assetsDir, std::vector<KitEntry>* kit, std::string* error);

// The mockup at svgPath with every <image> that names an SVG under assetsDir by a relative path
// embedded as a data address; a 9-slice picture of the kit drawn at another size than its own
// becomes nine pieces, its corners kept and its edges and middle stretched. A reference that
// leaves assetsDir, or names a file that cannot be read, is an error.
bool ComposeMockup(const std::string& svgPath, const std::string& assetsDir, std::string* out, std::string* error);

}  // namespace app
