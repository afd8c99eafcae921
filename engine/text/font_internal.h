// The inside of a Font, for engine/text's own files: the FreeType face the atlas rasterizes
// from and the HarfBuzz font the layout shapes with. Nothing outside engine/text includes it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb.h>

#include <cstdint>
#include <vector>

#include "engine/text/font.h"

namespace engine {

struct Font::Impl {
    std::vector<std::uint8_t> bytes;  // the file; FreeType and HarfBuzz both read from it
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    FT_Glyph stroked = nullptr;  // the last outline image, kept until the next Rasterize
    int sizeSet = 0;             // the pixel size the face is set to
    hb_blob_t* blob = nullptr;
    hb_face_t* hbFace = nullptr;
    hb_font_t* hbFont = nullptr;  // scaled to units per em: shaping gives font units, exactly

    ~Impl();
};

}  // namespace engine
