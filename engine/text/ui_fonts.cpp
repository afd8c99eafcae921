/*
 * Finds the file of each UI face and loads it, regular first, and keeps the pair only if both
 * succeed.
 */
#include "engine/text/ui_fonts.h"

namespace engine {

namespace {

std::unique_ptr<Font> FindAndLoad(FontFinder& finder, const FontRequest& request, std::string_view path,
                                  std::string* error) {
    const std::string file = finder.Find(request, path, error);
    return file.empty() ? nullptr : Font::Load(file, error);
}

}  // namespace

bool UiFonts::Load(std::string_view regularPath, std::string_view boldPath, std::string* error) {
    FontFinder finder;
    regular = FindAndLoad(finder, UI_FONT_REGULAR, regularPath, error);
    bold = regular ? FindAndLoad(finder, UI_FONT_BOLD, boldPath, error) : nullptr;
    // Bold is null here if either step failed; dropping regular too means a failed load leaves
    // both pointers null.
    if (!bold) regular.reset();
    return regular != nullptr;
}

}  // namespace engine
