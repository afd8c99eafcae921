// Lays out UTF-8 text in a box with one face: shaping and kerning (HarfBuzz over the face's
// OpenType tables), line breaks, word wrapping, alignment, shrink-to-fit, and the glyph quads
// to draw it from a GlyphAtlas. Measuring is the same computation without the atlas, so a
// headless test that checks a label fits its box sees exactly what the screen shows.
//
// Space: layout units (canvas pixels for the UI; any unit for world text), y up as on the
// canvas. A box's min is its bottom-left corner; lines start at its top. Sizes are em sizes in
// layout units. Everything but the quads' pixel snapping scales linearly with the size, so a
// fit measured at the canvas's reference scale holds on every screen.
//
// The renderer, one TextLayout for every text (it holds scratch space only, sized once):
//   engine::TextLayout layout(&atlas);
//   std::vector<engine::GlyphQuad> quads(256);  // the text's own buffer, kept between frames
//   const engine::TextLayoutResult r = layout.Layout(text, {.font = fonts.bold.get(), .size = 64,
//       .minSize = 40, .align = engine::TextAlign::Center, .verticalAlign = engine::TextVerticalAlign::Middle,
//       .outline = 4, .rasterScale = canvasToScreenScale}, {rectMin, rectMax}, quads);
//   // quads[0, r.quadCount): every outline quad first, then every glyph quad. Draw them in that
//   // order (or outlines batched by page, then glyphs by page) with Pipeline::Text and
//   // params.x = 0: the outline colour on outline quads, the text's colour on the others. A
//   // drop shadow is the glyph quads drawn first, offset, in the shadow's colour.
//   // r.quadsNeeded > quads.size(): grow the buffer once and lay out again.
//   // Lay out again only when the text, the style or the box changed, or r.atlasEpoch != atlas.epoch().
// The menus' fit test, headless, with the real face and no atlas:
//   engine::TextLayout measure;
//   const auto m = measure.Measure(label, {.font = bold, .size = 64, .minSize = 40}, box);
//   EXPECT_TRUE(m.fits) << m.extent.x << " x " << m.extent.y << " at " << m.size;
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string_view>
#include <vector>

struct hb_buffer_t;

namespace engine {

class Font;
class GlyphAtlas;

enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextVerticalAlign : std::uint8_t { Top, Middle, Bottom };

struct TextRect {
    glm::vec2 min{0.0f};  // bottom-left
    glm::vec2 max{0.0f};  // top-right
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
};

struct TextStyle {
    Font* font = nullptr;
    float size = 48.0f;
    // Above 0 and below size: the text shrinks in steps of one unit, down to minSize at most,
    // until it fits the box; it stays at minSize (and does not fit) when nothing larger does.
    float minSize = 0.0f;
    TextAlign align = TextAlign::Left;
    TextVerticalAlign verticalAlign = TextVerticalAlign::Top;
    // Breaks lines at spaces (and after a hyphen inside a word) to the box's width; a word wider
    // than the box is broken between its characters. A newline always breaks.
    bool wrap = true;
    bool kerning = true;
    // The text's language as a BCP 47 code ("tr"), for the face's language forms: Turkish keeps
    // the dot of i out of the fi ligature. Empty: none.
    std::string_view language;
    float lineSpacing = 1.0f;  // times the face's line height
    float outline = 0.0f;      // width of a stroke around the glyphs, in layout units; 0: none
    float rasterScale = 1.0f;  // device pixels per layout unit: glyphs are rasterized at the size they show
};

// One textured rectangle. Corners in layout units, y up; uv (0, 0) is a page's top-left texel,
// so the corner (min.x, max.y) samples uvTopLeft and (max.x, min.y) samples uvBottomRight.
struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 uvTopLeft{0.0f};
    glm::vec2 uvBottomRight{0.0f};
    std::uint16_t page = 0;  // the atlas page (texture) it samples
    bool outline = false;
};

struct TextLayoutResult {
    float size = 0.0f;             // the size laid out at, after any shrinking
    glm::vec2 extent{0.0f};        // the widest line's advance width; the lines' height
    TextRect bounds;               // that extent, placed in the box by the alignment
    int lines = 0;
    bool fits = true;              // extent within the box (a box side of 0 or less sets no limit)
    int quadCount = 0;             // quads written
    int quadsNeeded = 0;           // quads the text has; more than the buffer: the rest were left out
    int unknownCharacters = 0;     // characters the face has no glyph for (drawn as its missing-glyph box)
    int missingGlyphs = 0;         // images the full atlas could not take this frame (left out)
    bool truncated = false;        // text past the layout's limits was left out
    std::uint32_t atlasEpoch = 0;  // the atlas's epoch the quads belong to
};

// One line of the last layout or measure: the bytes of the text it shows (spaces it broke at
// left out) and where its advance box sits.
struct TextLine {
    int byteBegin = 0, byteEnd = 0;
    float x = 0.0f;         // left end, after alignment
    float baseline = 0.0f;
    float width = 0.0f;
};

struct TextLayoutLimits {
    int maxCharacters = 2048;
    int maxLines = 128;
};

class TextLayout {
public:
    explicit TextLayout(GlyphAtlas* atlas = nullptr, const TextLayoutLimits& limits = {});
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Lays the text out in the box and writes its quads (rasterizing what the atlas lacks).
    // Without an atlas it only measures. Allocates nothing once the glyphs are in the atlas.
    TextLayoutResult Layout(std::string_view utf8, const TextStyle& style, const TextRect& box,
                            std::span<GlyphQuad> quads);
    // The size, extent, lines and fit the same call would give, touching no atlas.
    TextLayoutResult Measure(std::string_view utf8, const TextStyle& style, const TextRect& box);

    // The lines of the last Layout or Measure.
    int lineCount() const { return static_cast<int>(lines_.size()); }
    TextLine line(int index) const;

private:
    struct ShapedGlyph {
        std::uint32_t glyph = 0;
        std::uint32_t cluster = 0;  // index of its first character
        std::int32_t advance = 0;   // font units
        std::int32_t xOffset = 0, yOffset = 0;
        bool space = false;
    };
    struct Line {
        int first = 0, end = 0;  // glyphs
        int byteBegin = 0, byteEnd = 0;
        std::int64_t width = 0;  // font units, trailing spaces left out
    };
    struct Paragraph {
        int firstCharacter = 0, endCharacter = 0;
        int byteBegin = 0;
        int first = 0, end = 0;  // glyphs, once shaped
    };

    bool Prepare(std::string_view utf8, const TextStyle& style, TextLayoutResult& result);
    void Shape(const TextStyle& style, TextLayoutResult& result);
    bool BreakLines(double limitUnits, bool wrap);
    TextLayoutResult Arrange(std::string_view utf8, const TextStyle& style, const TextRect& box);

    GlyphAtlas* atlas_;
    TextLayoutLimits limits_;
    hb_buffer_t* buffer_ = nullptr;
    std::vector<std::uint32_t> characters_;  // hb_codepoint_t, so HarfBuzz reads them in place
    std::vector<std::uint32_t> characterBytes_;  // where each character starts in the text, and ends
    std::vector<std::uint32_t> characterEnds_;
    int characterCount_ = 0;
    std::vector<Paragraph> paragraphs_;
    std::vector<ShapedGlyph> glyphs_;
    std::vector<Line> lines_;
    // From the last Arrange, for the quads.
    float lineTop_ = 0.0f;  // the first baseline
    float lineAdvance_ = 0.0f;
    float boxLeft_ = 0.0f, boxRight_ = 0.0f;
    float scale_ = 0.0f;  // layout units per font unit
    TextAlign align_ = TextAlign::Left;

    float LineX(const Line& line) const;
};

}  // namespace engine
