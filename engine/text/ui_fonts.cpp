#include "engine/text/ui_fonts.h"

namespace engine {

namespace {

std::unique_ptr<Font> FindAndLoad(const FontRequest& request, std::string_view path, std::string* error) {
    const std::string file = FindFontFile(request, path, error);
    return file.empty() ? nullptr : Font::Load(file, error);
}

}  // namespace

bool UiFonts::Load(std::string_view regularPath, std::string_view boldPath, std::string* error) {
    regular = FindAndLoad(UI_FONT_REGULAR, regularPath, error);
    bold = regular ? FindAndLoad(UI_FONT_BOLD, boldPath, error) : nullptr;
    if (!bold) regular.reset();
    return regular != nullptr;
}

}  // namespace engine
