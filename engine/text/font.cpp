/*
 * Turns a font request into a file path, loads the file into memory and lets two libraries read
 * the same bytes: FreeType rasterizes, HarfBuzz maps characters and measures kerning. Load either
 * builds the whole face or returns null, so the other methods use its handles unchecked.
 * Measurements stay in font units and are scaled by pixel size over units per em. Rasterize is the
 * one method that changes a loaded face, since it keeps the size last set and the last stroked
 * glyph.
 */
#include "engine/text/font.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/text/font_internal.h"

namespace engine {

namespace {

// A font file larger than this is not a UI face; refusing it keeps a wrong path from eating memory.
constexpr long MAX_FONT_FILE_BYTES = 64L << 20;

// Unsynchronized, and advanced only when a load succeeds; starting at 1 leaves 0 for a Font that
// is not loaded yet.
std::uint32_t nextFontId = 1;

// On false, *why holds a phrase to follow "cannot be read:" and out may already be resized but not
// filled.
bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::string* why) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        *why = std::strerror(errno);
        return false;
    }
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && (size == 0 || size > MAX_FONT_FILE_BYTES)) {
        *why = size == 0 ? "it is empty" : "it is larger than a font should be";
        std::fclose(file);
        return false;
    }
    if (ok) {
        out.resize(static_cast<std::size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    if (!ok) *why = errno ? std::strerror(errno) : "it could not be read to the end";
    std::fclose(file);
    return ok;
}

bool FileExists(std::string_view path) {
    std::FILE* file = std::fopen(std::string(path).c_str(), "rb");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Any of the pattern's values of one property (a face may name its family in several ways).
bool HasValue(FcPattern* pattern, const char* property, std::string_view wanted) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, property, i, &value) == FcResultMatch; ++i) {
        const auto* text = reinterpret_cast<const char*>(value);
        // The length test makes this a whole match: strncasecmp alone would accept "Sans Mono" for
        // a wanted "Sans".
        if (std::strlen(text) == wanted.size() && strncasecmp(text, wanted.data(), wanted.size()) == 0) return true;
    }
    return false;
}

// fontconfig always answers with some face; only an answer of the asked family and style counts.
std::string AskFontconfig(FcConfig* config, const FontRequest& request) {
    std::string found;
    if (!config) return found;
    FcPattern* pattern = FcPatternCreate();
    const std::string family(request.family), style(request.style);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* file = nullptr;
        // Compared with the request, because substitution may have added other families to the
        // pattern. The path is copied into found before the match that owns it goes.
        if (HasValue(match, FC_FAMILY, request.family) && HasValue(match, FC_STYLE, request.style) &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
            found = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace

// Users go before what they use: glyph, stroker and face before the library, HarfBuzz font before
// its face and blob. The null checks serve a Load that stopped halfway. The bytes are a member,
// freed after this body, when nothing reads them.
Font::Impl::~Impl() {
    if (stroked) FT_Done_Glyph(stroked);
    if (hbFont) hb_font_destroy(hbFont);
    if (hbFace) hb_face_destroy(hbFace);
    if (blob) hb_blob_destroy(blob);
    if (stroker) FT_Stroker_Done(stroker);
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
}

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& sentence) {
        if (error) *error = sentence;
        return std::unique_ptr<Font>();
    };
    std::unique_ptr<Font> font(new Font());
    font->impl_ = std::make_unique<Impl>();
    Impl& m = *font->impl_;
    std::string why;
    if (!ReadWholeFile(path, m.bytes, &why)) return fail("The font file " + path + " cannot be read: " + why + ".");
    if (FT_Init_FreeType(&m.library) != 0) return fail("FreeType could not start to read the font " + path + ".");
    // FreeType reads the buffer in place, so bytes must not change or move while the face lives.
    // Index 0 is the first face of a collection; HarfBuzz gets the same index below, so glyph
    // numbers agree.
    if (FT_New_Memory_Face(m.library, m.bytes.data(), static_cast<FT_Long>(m.bytes.size()), 0, &m.face) != 0)
        return fail("The file " + path + " is not a font FreeType can read.");
    // Refuses bitmap-only faces, and a zero em, by which Metrics and Kerning would divide.
    if (!FT_IS_SCALABLE(m.face) || m.face->units_per_EM == 0)
        return fail("The font " + path + " has no outlines to scale.");
    if (FT_Select_Charmap(m.face, FT_ENCODING_UNICODE) != 0)
        return fail("The font " + path + " has no Unicode character map.");
    if (FT_Stroker_New(m.library, &m.stroker) != 0) return fail("FreeType could not make a stroker for " + path + ".");

    m.blob = hb_blob_create(reinterpret_cast<const char*>(m.bytes.data()), static_cast<unsigned>(m.bytes.size()),
                            HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    m.hbFace = hb_face_create(m.blob, 0);
    m.hbFont = hb_font_create(m.hbFace);
    hb_ot_font_set_funcs(m.hbFont);
    const int upem = m.face->units_per_EM;
    hb_font_set_scale(m.hbFont, upem, upem);

    font->path_ = path;
    font->family_ = m.face->family_name ? m.face->family_name : "";
    font->style_ = m.face->style_name ? m.face->style_name : "";
    font->id_ = nextFontId++;
    font->unitsPerEm_ = upem;
    font->ascender_ = m.face->ascender;
    font->descender_ = m.face->descender;
    // With an ascender of 800, a descender of -200 and a height of 1200 the gap is 200; a height
    // below the span gives 0.
    font->lineGap_ = std::max(0, m.face->height - (m.face->ascender - m.face->descender));
    return font;
}

FontMetrics Font::Metrics(float pixelSize) const {
    // At 1000 units per em, size 20 gives 0.02: ascender 800 becomes 16, descender -200 becomes
    // -4, and with a gap of 200 the line height is 24.
    const float scale = pixelSize / static_cast<float>(unitsPerEm_);
    return {.ascender = static_cast<float>(ascender_) * scale,
            .descender = static_cast<float>(descender_) * scale,
            .lineHeight = static_cast<float>(ascender_ - descender_ + lineGap_) * scale};
}

std::uint32_t Font::GlyphIndex(char32_t character) const {
    hb_codepoint_t glyph = 0;
    return hb_font_get_nominal_glyph(impl_->hbFont, character, &glyph) ? glyph : 0;
}

// Shapes the pair with kerning on and off and subtracts the total advances, so the glyphs' own
// widths cancel. Totals of 1150 and 1200 units give -50, which is -1 at size 20 and 1000 units per
// em.
float Font::Kerning(char32_t left, char32_t right, float pixelSize) const {
    const auto advance = [&](const char* feature) {
        hb_buffer_t* buffer = hb_buffer_create();
        const hb_codepoint_t pair[2] = {left, right};
        hb_buffer_add_codepoints(buffer, pair, 2, 0, 2);
        // Set, not guessed: a guess would take the language from the process's locale.
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        const hb_script_t script = hb_unicode_script(hb_unicode_funcs_get_default(), left);
        hb_buffer_set_script(buffer, script == HB_SCRIPT_COMMON || script == HB_SCRIPT_UNKNOWN ? HB_SCRIPT_LATIN : script);
        hb_feature_t kern{};
        hb_feature_from_string(feature, -1, &kern);
        hb_shape(impl_->hbFont, buffer, &kern, 1);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        long sum = 0;
        for (unsigned i = 0; i < count; ++i) sum += positions[i].x_advance;
        hb_buffer_destroy(buffer);
        return sum;
    };
    const long difference = advance("kern") - advance("-kern");
    return static_cast<float>(difference) * pixelSize / static_cast<float>(unitsPerEm_);
}

// Renders either in the face's glyph slot or from a stroked copy. The pixels stay in FreeType's
// memory, so the caller copies them before the next call. After false, out may be partly filled.
bool Font::Rasterize(std::uint32_t glyph, int pixelSize, int outlinePixels, GlyphImage& out) {
    Impl& m = *impl_;
    if (m.stroked) {
        FT_Done_Glyph(m.stroked);
        m.stroked = nullptr;
    }
    if (pixelSize <= 0 || glyph >= static_cast<std::uint32_t>(m.face->num_glyphs)) return false;
    // sizeSet starts at 0, which no valid request equals, so the first call sets the size; a run
    // of glyphs at one size then skips the rescaling.
    if (m.sizeSet != pixelSize) {
        if (FT_Set_Pixel_Sizes(m.face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
        m.sizeSet = pixelSize;
    }
    // Light hinting moves points vertically only, so the advances the layout uses stay as shaped.
    if (FT_Load_Glyph(m.face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return false;
    const FT_Bitmap* bitmap = nullptr;
    if (outlinePixels <= 0) {
        if (FT_Render_Glyph(m.face->glyph, FT_RENDER_MODE_LIGHT) != 0) return false;
        bitmap = &m.face->glyph->bitmap;
        out.left = m.face->glyph->bitmap_left;
        out.top = m.face->glyph->bitmap_top;
    } else {
        // The copy is ours to free. Stroker radii count 1/64 pixels, so 2 pixels become 128.
        FT_Glyph image = nullptr;
        if (FT_Get_Glyph(m.face->glyph, &image) != 0) return false;
        // Round caps and joins follow the face's own rounded strokes.
        FT_Stroker_Set(m.stroker, static_cast<FT_Fixed>(outlinePixels) * 64, FT_STROKER_LINECAP_ROUND,
                       FT_STROKER_LINEJOIN_ROUND, 0);
        // Each call swaps image for its result and frees the old glyph only on success, so after a
        // failure image is still live and is released here. The false asks for the outer border.
        if (FT_Glyph_StrokeBorder(&image, m.stroker, false, true) != 0 ||
            FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_LIGHT, nullptr, true) != 0) {
            FT_Done_Glyph(image);
            return false;
        }
        m.stroked = image;
        const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
        bitmap = &bitmapGlyph->bitmap;
        out.left = bitmapGlyph->left;
        out.top = bitmapGlyph->top;
    }
    if (bitmap->width > 0 && bitmap->pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    out.width = static_cast<int>(bitmap->width);
    out.height = static_cast<int>(bitmap->rows);
    // For height 3 and pitch -8 the top row starts 16 bytes in, and adding the pitch steps down
    // through 8 to 0.
    out.pitch = bitmap->pitch;
    // A negative pitch means the buffer starts at the bottom row; pixels always names the top one.
    out.pixels = bitmap->buffer + (out.pitch < 0 ? static_cast<std::ptrdiff_t>(out.height - 1) * -out.pitch : 0);
    return true;
}

// A configuration of our own, destroyed after use: fontconfig's process-wide one loses a little
// memory in its set-up that the leak checker reports.
FontFinder::~FontFinder() {
    if (config_) FcConfigDestroy(config_);
}

std::string FindFontFile(const FontRequest& request, std::string_view override, std::string* error) {
    FontFinder finder;
    return finder.Find(request, override, error);
}

std::string FontFinder::Find(const FontRequest& request, std::string_view override, std::string* error) {
    const std::string name = std::string(request.family) + " " + std::string(request.style);
    // A given path is final: if it is missing, the search fails and does not fall back to another
    // font.
    if (!override.empty()) {
        if (FileExists(override)) return std::string(override);
        if (error) *error = "The font file " + std::string(override) + " given for " + name + " does not exist.";
        return {};
    }
    // If this yields null, AskFontconfig returns empty, the known path is still tried, and the
    // next Find loads again.
    if (!config_) config_ = FcInitLoadConfigAndFonts();
    if (std::string found = AskFontconfig(config_, request); !found.empty()) return found;
    if (!request.knownPath.empty() && FileExists(request.knownPath)) return std::string(request.knownPath);
    if (error) {
        *error = "The font " + name + " was not found through fontconfig" +
                 (request.knownPath.empty() ? std::string() : " or at " + std::string(request.knownPath)) +
                 (request.package.empty() ? std::string() : "; install the package " + std::string(request.package)) +
                 ".";
    }
    return {};
}

}  // namespace engine
