// A font face loaded from a file: its vertical metrics, its character map, its kerning and the
// rasterizing of its glyphs (for the glyph atlas). Shaping and kerning come from the face's
// OpenType tables through HarfBuzz, since the game's font keeps its kerning in GPOS only.
// Main loop only; the face's own state (the size it last rasterized at) is not shared.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct _FcConfig;  // fontconfig's FcConfig

namespace engine {

// Vertical metrics at one size, in the same units as the size; y grows upwards from the
// baseline, so the descender is negative.
struct FontMetrics {
    float ascender = 0.0f;
    float descender = 0.0f;
    float lineHeight = 0.0f;  // baseline to baseline: ascender - descender + the face's line gap
};

// One rasterized glyph image, valid until the face's next Rasterize call. Rows top to bottom.
struct GlyphImage {
    const std::uint8_t* pixels = nullptr;  // coverage, 0..255
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    int left = 0;   // from the pen position to the image's left column, in pixels
    int top = 0;    // from the baseline up to the image's top row, in pixels
};

class Font {
public:
    // The face in the file at path, or null with one sentence in *error saying why.
    static std::unique_ptr<Font> Load(const std::string& path, std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& path() const { return path_; }
    const std::string& family() const { return family_; }
    const std::string& style() const { return style_; }
    // Distinct for every face loaded in this run: the atlas tells faces apart by it.
    std::uint32_t id() const { return id_; }
    int unitsPerEm() const { return unitsPerEm_; }

    // pixelSize is the em size (the size a font size names), in any unit the caller draws in.
    FontMetrics Metrics(float pixelSize) const;
    // 0 when the face has no glyph for the character (it would draw the missing-glyph box).
    std::uint32_t GlyphIndex(char32_t character) const;
    bool HasGlyph(char32_t character) const { return GlyphIndex(character) != 0; }
    // How much the face moves right after left when the two stand side by side, at
    // pixelSize (negative: closer). Shapes the pair, so it is a query for tools and tests.
    float Kerning(char32_t left, char32_t right, float pixelSize) const;

    // The glyph rasterized at a whole pixel size; outlinePixels > 0 gives instead the glyph
    // grown by a round stroke of that radius (the image an outline is drawn from). False when
    // the face cannot render it. The image lives until the next call.
    bool Rasterize(std::uint32_t glyph, int pixelSize, int outlinePixels, GlyphImage& out);

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    Font() = default;

    std::unique_ptr<Impl> impl_;
    std::string path_;
    std::string family_;
    std::string style_;
    std::uint32_t id_ = 0;
    int unitsPerEm_ = 0;
    int ascender_ = 0, descender_ = 0, lineGap_ = 0;  // font units
};

// Which face a caller wants, where Debian puts it when fontconfig does not know it, and the
// package that brings it (named in the error).
struct FontRequest {
    std::string_view family;
    std::string_view style;
    std::string_view knownPath;
    std::string_view package;
};

// Finds the files of faces. It holds fontconfig's view of the installed fonts from its first
// lookup on, so several lookups read the font caches once (a few milliseconds), and lets it go
// when it ends.
class FontFinder {
public:
    FontFinder() = default;
    ~FontFinder();
    FontFinder(const FontFinder&) = delete;
    FontFinder& operator=(const FontFinder&) = delete;

    // The file of a face: override when not empty (a path the app was given), else fontconfig's
    // match when it is that family and style, else the known path when it exists. Empty, with
    // one sentence in *error, when none of them is there.
    std::string Find(const FontRequest& request, std::string_view override, std::string* error);

private:
    ::_FcConfig* config_ = nullptr;
};

// One lookup with a FontFinder of its own.
std::string FindFontFile(const FontRequest& request, std::string_view override, std::string* error);

}  // namespace engine
