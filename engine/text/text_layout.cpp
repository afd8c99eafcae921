/*
 * Turns a UTF-8 string into aligned lines and textured quads, in stages that each index into the
 * output of the one before. Prepare decodes characters and splits paragraphs, Shape turns them
 * into glyphs measured in font units, and BreakLines cuts the glyphs into lines. Arrange runs
 * these in order, repeating only BreakLines while it looks for a size that fits, then places the
 * block in the box. Layout walks the finished lines and fetches glyph images from the atlas. The
 * vectors are scratch space shared by the stages and overwritten by the next call, so line()
 * describes the latest text only.
 */
#include "engine/text/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/text/font_internal.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/utf8.h"

namespace engine {

namespace {

// A hair of slack, so a line that fills the box exactly is not pushed out by rounding.
constexpr double FIT_SLACK = 1e-5;
// Larger sizes are lowered to this, which also keeps the list of shrink steps in Arrange to 10000
// at most.
constexpr float MAX_SIZE = 10000.0f;

// A carriage return is not a break: Prepare drops it as a control character, so CR LF gives one
// break, not two.
bool IsLineBreak(char32_t c) { return c == U'\n' || c == 0x2028 || c == 0x2029; }

// Spaces a line may break at. The no-break space (U+00A0) is not one of them, on purpose.
bool IsBreakSpace(std::uint32_t c) {
    // The gap at 0x2007 leaves out the figure space, which is also non-breaking. 0x200B, the
    // zero-width space, lets a line break where no gap shows.
    return c == U' ' || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200B) ||
           c == 0x205F || c == 0x3000;
}

// The non-breaking hyphen U+2011 is left out, so it offers no break.
bool IsHyphen(std::uint32_t c) { return c == U'-' || c == 0x2010; }

// NaN has to be replaced before std::min or std::clamp, since its comparisons are all false and it
// could pass through them.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

TextLayout::TextLayout(GlyphAtlas* atlas, const TextLayoutLimits& limits) : atlas_(atlas), limits_(limits) {
    // At least one character and one line must be possible, as Prepare and BreakLines count up to
    // these limits.
    limits_.maxCharacters = std::clamp(limits_.maxCharacters, 1, 1 << 20);
    limits_.maxLines = std::clamp(limits_.maxLines, 1, 1 << 16);
    buffer_ = hb_buffer_create();
    hb_buffer_pre_allocate(buffer_, static_cast<unsigned>(limits_.maxCharacters));
    // Resized rather than reserved, because Prepare writes by index; only the first
    // characterCount_ entries belong to the current text.
    characters_.resize(static_cast<std::size_t>(limits_.maxCharacters));
    characterBytes_.resize(static_cast<std::size_t>(limits_.maxCharacters));
    characterEnds_.resize(static_cast<std::size_t>(limits_.maxCharacters));
    // Decomposition can give a character more than one glyph; twice the characters is ample.
    glyphs_.reserve(static_cast<std::size_t>(limits_.maxCharacters) * 2);
    // Prepare stops at maxLines paragraphs and BreakLines at maxLines lines, so neither vector
    // grows past this.
    paragraphs_.reserve(static_cast<std::size_t>(limits_.maxLines));
    lines_.reserve(static_cast<std::size_t>(limits_.maxLines));
}

TextLayout::~TextLayout() { hb_buffer_destroy(buffer_); }

// Fails only without a font. Empty text still gives one empty paragraph, and so one empty line.
bool TextLayout::Prepare(std::string_view utf8, const TextStyle& style, TextLayoutResult& result) {
    characterCount_ = 0;
    paragraphs_.clear();
    if (!style.font) return false;
    int paragraphStart = 0, paragraphByte = 0;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t begin = pos;
        char32_t c = DecodeUtf8At(utf8, pos);
        if (IsLineBreak(c)) {
            // One place is kept for the paragraph closed after the loop. With maxLines 3, two
            // breaks are stored, the third stops the loop, and the text before it becomes the
            // third paragraph.
            if (static_cast<int>(paragraphs_.size()) + 1 >= limits_.maxLines) {
                result.truncated = true;
                break;
            }
            paragraphs_.push_back({.firstCharacter = paragraphStart, .endCharacter = characterCount_,
                                   .byteBegin = paragraphByte});
            // A break at the end opens an empty paragraph: "a\n" gives characters [0, 1) and [1,
            // 1), the second starting at byte 2.
            paragraphStart = characterCount_;
            paragraphByte = static_cast<int>(pos);
            continue;
        }
        // Must come before the control filter, which would otherwise drop the tab and join the
        // words around it.
        if (c == U'\t') c = U' ';
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) continue;  // control characters have no form to draw
        // Tested after breaks and control characters are handled, so those take no slot and cannot
        // by themselves exceed the character limit.
        if (characterCount_ == limits_.maxCharacters) {
            result.truncated = true;
            break;
        }
        const auto index = static_cast<std::size_t>(characterCount_++);
        characters_[index] = c;
        // Dropped characters and multi-byte sequences make indices and byte offsets differ, so
        // both ends are stored. In "a\rb" the second character starts at byte 2.
        characterBytes_[index] = static_cast<std::uint32_t>(begin);
        characterEnds_[index] = static_cast<std::uint32_t>(pos);
    }
    paragraphs_.push_back({.firstCharacter = paragraphStart, .endCharacter = characterCount_,
                           .byteBegin = paragraphByte});
    return true;
}

// Runs once per Arrange, before a size is chosen. Advances stay in font units, so trying another
// size needs new line breaks but no new shaping.
void TextLayout::Shape(const TextStyle& style, TextLayoutResult& result) {
    glyphs_.clear();
    hb_font_t* font = style.font->impl().hbFont;
    static const hb_feature_t NO_KERNING{HB_TAG('k', 'e', 'r', 'n'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    // With no feature list HarfBuzz applies its defaults, which include kerning; turning it off
    // takes an explicit feature of value 0 over the whole run.
    const hb_feature_t* features = style.kerning ? nullptr : &NO_KERNING;
    const unsigned featureCount = style.kerning ? 0 : 1;
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const hb_language_t language = style.language.empty()
                                       ? HB_LANGUAGE_INVALID
                                       : hb_language_from_string(style.language.data(), static_cast<int>(style.language.size()));
    // The reserved capacity serves as the glyph limit, so push_back below never reallocates.
    const std::size_t capacity = glyphs_.capacity();

    for (Paragraph& paragraph : paragraphs_) {
        paragraph.first = static_cast<int>(glyphs_.size());
        // One run per script (the face's kerning is registered by script); neutral characters
        // such as spaces and digits go with the run they stand in.
        for (int start = paragraph.firstCharacter; start < paragraph.endCharacter;) {
            hb_script_t script = HB_SCRIPT_COMMON;
            int end = start;
            for (; end < paragraph.endCharacter; ++end) {
                const hb_script_t s = hb_unicode_script(unicode, characters_[static_cast<std::size_t>(end)]);
                if (s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN) continue;
                // The first character with a script of its own names the run, including neutral
                // ones before it. In "12 ab где" the Latin run takes "12 ab " and the Cyrillic run
                // starts at "г".
                if (script == HB_SCRIPT_COMMON) script = s;
                else if (s != script) break;
            }
            // Clearing also resets direction, script and language, so they are set again for each
            // run.
            hb_buffer_clear_contents(buffer_);
            // The whole text goes in as context; clusters come back as indices into it.
            hb_buffer_add_codepoints(buffer_, characters_.data(), characterCount_, static_cast<unsigned>(start),
                                     end - start);
            // Left to right keeps cluster values from falling along the glyphs, which BreakLines
            // relies on to turn glyph ranges into byte ranges.
            hb_buffer_set_direction(buffer_, HB_DIRECTION_LTR);
            // A run of nothing but neutral characters, such as "123", is shaped as Latin.
            hb_buffer_set_script(buffer_, script == HB_SCRIPT_COMMON ? HB_SCRIPT_LATIN : script);
            hb_buffer_set_language(buffer_, language);
            hb_shape(font, buffer_, features, featureCount);
            unsigned count = 0;
            const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
            const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, nullptr);
            for (unsigned i = 0; i < count; ++i) {
                if (glyphs_.size() == capacity) {
                    result.truncated = true;
                    break;
                }
                const std::uint32_t cluster = infos[i].cluster;
                glyphs_.push_back({.glyph = infos[i].codepoint,
                                   .cluster = cluster,
                                   .advance = positions[i].x_advance,
                                   .xOffset = positions[i].x_offset,
                                   .yOffset = positions[i].y_offset,
                                   .space = IsBreakSpace(characters_[cluster])});
                // Glyph 0 is the face's missing-glyph form; it is kept and drawn like the others.
                if (infos[i].codepoint == 0) ++result.unknownCharacters;
            }
            start = end;
        }
        paragraph.end = static_cast<int>(glyphs_.size());
    }
}

// Fills each line greedily with glyphs up to limit, in font units. Returns false when maxLines is
// reached with text still left; the lines made so far stay.
bool TextLayout::BreakLines(double limit, bool wrap) {
    lines_.clear();
    const std::size_t maxLines = static_cast<std::size_t>(limits_.maxLines);
    for (const Paragraph& paragraph : paragraphs_) {
        int start = paragraph.first;
        // The body runs before the test, so an empty paragraph still gets a line and blank lines
        // keep their height.
        do {
            if (lines_.size() == maxLines) return false;
            std::int64_t width = 0;  // of [start, i), spaces after the last word included
            int contentEnd = start;  // past the last glyph that is not a space
            std::int64_t contentWidth = 0;
            int breakEnd = start;  // where the line may end: after a word, or after a hyphen in one
            std::int64_t breakWidth = 0;
            int lineEnd = -1, next = paragraph.end;
            std::int64_t lineWidth = 0;
            for (int i = start; i < paragraph.end; ++i) {
                const ShapedGlyph& g = glyphs_[static_cast<std::size_t>(i)];
                if (g.space) {
                    // Only the first space after a word records a break. At later spaces
                    // contentEnd lies behind i, and at leading spaces it still equals start, so a
                    // line never ends before its first word this way.
                    if (contentEnd == i && contentEnd > start) {
                        breakEnd = contentEnd;
                        breakWidth = contentWidth;
                    }
                    width += g.advance;
                    continue;  // spaces hang past the edge; they never push a line over
                }
                // A line takes its first glyph however narrow the limit is, so every turn of the
                // outer loop moves forward.
                if (wrap && i > start && static_cast<double>(width + g.advance) > limit) {
                    // With advances of 10 and a limit of 35, "ab cd" records a break after "ab" at
                    // width 20. The space brings width to 30, "c" would make it 40, so the line is
                    // "ab" and the next one starts at "c".
                    if (breakEnd > start) {
                        lineEnd = next = breakEnd;
                        lineWidth = breakWidth;
                    } else {
                        // A word wider than the box: cut it before this glyph's character, or
                        // after the first character when that is all there is.
                        int cut = i;
                        // Glyphs with the same cluster come from the same characters and must not
                        // be split. With advances of 10, a limit of 25 and clusters 0, 1, 1, the
                        // third glyph overflows and the cut moves back from 2 to 1.
                        while (cut > start && glyphs_[static_cast<std::size_t>(cut)].cluster ==
                                                  glyphs_[static_cast<std::size_t>(cut - 1)].cluster)
                            --cut;
                        // The whole line so far is one cluster, so it is kept together even though
                        // it passes the limit.
                        if (cut == start) {
                            cut = i + 1;
                            while (cut < paragraph.end &&
                                   glyphs_[static_cast<std::size_t>(cut)].cluster == g.cluster)
                                ++cut;
                        }
                        lineEnd = next = cut;
                        for (int k = start; k < cut; ++k) lineWidth += glyphs_[static_cast<std::size_t>(k)].advance;
                    }
                    break;
                }
                width += g.advance;
                contentEnd = i + 1;
                contentWidth = width;
                // The hyphen needs a non-space glyph on both sides: "a-b" may break after it,
                // while "-5" at a line's start and " - " may not. This sits after the width test,
                // so the hyphen itself is known to fit.
                if (IsHyphen(characters_[g.cluster]) && i > start && i + 1 < paragraph.end &&
                    !glyphs_[static_cast<std::size_t>(i - 1)].space && !glyphs_[static_cast<std::size_t>(i + 1)].space) {
                    breakEnd = i + 1;
                    breakWidth = width;
                }
            }
            // Nothing overflowed, so the rest of the paragraph is its last line. Trailing spaces
            // count neither in its width nor in its glyph range.
            if (lineEnd < 0) {
                lineEnd = contentEnd;
                lineWidth = contentWidth;
            }
            // The line's characters run from its first glyph's up to the next glyph's (or the
            // paragraph's end); an empty line sits where it starts.
            const auto characterAt = [&](int glyph) {
                return glyph < paragraph.end ? static_cast<int>(glyphs_[static_cast<std::size_t>(glyph)].cluster)
                                             : paragraph.endCharacter;
            };
            const int firstCharacter = characterAt(start), endCharacter = characterAt(lineEnd);
            Line& line = lines_.emplace_back(Line{.first = start, .end = lineEnd, .width = lineWidth});
            if (firstCharacter < endCharacter) {
                line.byteBegin = static_cast<int>(characterBytes_[static_cast<std::size_t>(firstCharacter)]);
                // Taking the character before the next glyph's first one covers ligatures: if "fi"
                // is one glyph with cluster 0 and the next has cluster 2, the line ends with the
                // "i".
                line.byteEnd = static_cast<int>(characterEnds_[static_cast<std::size_t>(endCharacter - 1)]);
            } else {
                line.byteBegin = line.byteEnd =
                    start < paragraph.end ? static_cast<int>(characterBytes_[static_cast<std::size_t>(firstCharacter)])
                                          : paragraph.byteBegin;
            }
            while (next < paragraph.end && glyphs_[static_cast<std::size_t>(next)].space) ++next;
            // Spaces passed over at a break belong to neither line. Those that open a paragraph
            // are kept as its indent, since its first line starts at paragraph.first.
            start = next;
        } while (start < paragraph.end);
    }
    return true;
}

// Leaves lines_ and the placement fields ready for LineX, line and Layout.
TextLayoutResult TextLayout::Arrange(std::string_view utf8, const TextStyle& style, const TextRect& box) {
    TextLayoutResult result;
    if (atlas_) result.atlasEpoch = atlas_->epoch();
    const float size = std::min(Finite(style.size, 0.0f), MAX_SIZE);
    // The old lines are cleared, so line() cannot return those of an earlier text. The result
    // keeps its defaults, with size 0 and fits true.
    if (!(size > 0.0f) || !Prepare(utf8, style, result)) {
        lines_.clear();
        return result;
    }
    Shape(style, result);

    const Font& font = *style.font;
    const double upem = font.unitsPerEm();
    // Metrics asked for at a size of one em in font units come out in font units, the same measure
    // as the advances.
    const FontMetrics units = font.Metrics(static_cast<float>(upem));
    const double lineSpacing = std::clamp(Finite(style.lineSpacing, 1.0f), 0.0f, 100.0f);
    // The descender lies below the baseline as a negative number: 800 and -200 give a depth of
    // 1000.
    const double ascent = units.ascender, depth = units.ascender - units.descender;
    const double lineAdvance = units.lineHeight * lineSpacing;
    const TextRect area{{Finite(box.min.x, 0.0f), Finite(box.min.y, 0.0f)}, {Finite(box.max.x, 0.0f), Finite(box.max.y, 0.0f)}};
    const double boxWidth = area.width(), boxHeight = area.height();
    const bool limitWidth = boxWidth > 0.0, limitHeight = boxHeight > 0.0;

    // Lines at size s; true when they fit the box. Every figure is font units times s / upem,
    // so the same text and box give the same answer at every scale.
    std::int64_t widest = 0;
    double blockHeight = 0.0;
    const auto arrangeAt = [&](double s) {
        // The box is converted to font units instead of scaling every glyph: a width of 300 at
        // size 50 with 1000 units per em allows 6000 units, before the slack.
        const double limit = limitWidth ? boxWidth * upem / s * (1.0 + FIT_SLACK) : std::numeric_limits<double>::infinity();
        if (!BreakLines(limit, style.wrap && limitWidth)) result.truncated = true;
        widest = 0;
        for (const Line& line : lines_) widest = std::max(widest, line.width);
        // The first line takes its full depth and each further one adds a line advance: depth
        // 1000, advance 1200 and three lines give 3400.
        blockHeight = lines_.empty() ? 0.0 : depth + static_cast<double>(lines_.size() - 1) * lineAdvance;
        const bool fitsWidth = !limitWidth || static_cast<double>(widest) <= limit;
        const bool fitsHeight = !limitHeight || blockHeight * s / upem <= boxHeight * (1.0 + FIT_SLACK);
        return fitsWidth && fitsHeight;
    };

    double chosen = size;
    bool fits = arrangeAt(size);
    const double minSize = std::clamp(Finite(style.minSize, 0.0f), 0.0f, size);
    if (!fits && minSize > 0.0 && minSize < size) {
        // Sizes size, size - 1, ... above minSize, then minSize. A smaller size never needs more
        // lines, so the sizes that fit are a tail of this list: search for where it starts.
        const int steps = static_cast<int>(std::ceil(size - minSize));  // index of minSize
        const auto sizeAt = [&](int k) { return k >= steps ? minSize : size - k; };
        // The smallest size is tried first: if it fails there is nothing to search for, and if it
        // fits the search has a valid upper end.
        if (arrangeAt(minSize)) {
            int lo = 0, hi = steps;  // lo does not fit, hi fits
            // Halving keeps lo failing and hi fitting until they are neighbours, so hi is the
            // largest size that fits. For 24 steps this takes at most five trials.
            while (hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                (arrangeAt(sizeAt(mid)) ? hi : lo) = mid;
            }
            chosen = sizeAt(hi);
            fits = true;
        } else {
            chosen = minSize;
        }
        // The last trial may have been at another size, so the lines, widest and blockHeight are
        // made again for the chosen one.
        arrangeAt(chosen);
    }

    const double scale = chosen / upem;
    result.size = static_cast<float>(chosen);
    result.lines = static_cast<int>(lines_.size());
    result.fits = fits;
    result.extent = {static_cast<float>(static_cast<double>(widest) * scale), static_cast<float>(blockHeight * scale)};
    const float centerX = (area.min.x + area.max.x) * 0.5f, centerY = (area.min.y + area.max.y) * 0.5f;
    float top = area.max.y;
    // A block taller than the box sticks out equally above and below.
    if (style.verticalAlign == TextVerticalAlign::Middle) top = centerY + result.extent.y * 0.5f;
    if (style.verticalAlign == TextVerticalAlign::Bottom) top = area.min.y + result.extent.y;
    float left = area.min.x;
    if (style.align == TextAlign::Center) left = centerX - result.extent.x * 0.5f;
    if (style.align == TextAlign::Right) left = area.max.x - result.extent.x;
    result.bounds = {{left, top - result.extent.y}, {left + result.extent.x, top}};
    // Lines hang from their ascent, so the first baseline lies that far below the block's top.
    lineTop_ = top - static_cast<float>(ascent * scale);
    lineAdvance_ = static_cast<float>(lineAdvance * scale);
    boxLeft_ = area.min.x;
    boxRight_ = area.max.x;
    scale_ = static_cast<float>(scale);
    align_ = style.align;
    return result;
}

// Aligns each line by its own width, not the block's. A width of 80 centred between 100 and 300
// starts at 160.
float TextLayout::LineX(const Line& line) const {
    const float width = static_cast<float>(line.width) * scale_;
    if (align_ == TextAlign::Center) return (boxLeft_ + boxRight_) * 0.5f - width * 0.5f;
    if (align_ == TextAlign::Right) return boxRight_ - width;
    return boxLeft_;
}

// An index outside the lines gives a zeroed TextLine. Index 0 is the top line, and baselines fall
// as the index grows because y points up.
TextLine TextLayout::line(int index) const {
    if (index < 0 || index >= lineCount()) return {};
    const Line& l = lines_[static_cast<std::size_t>(index)];
    TextLine out;
    out.byteBegin = l.byteBegin;
    out.byteEnd = l.byteEnd;
    out.x = LineX(l);
    out.baseline = lineTop_ - static_cast<float>(index) * lineAdvance_;
    out.width = static_cast<float>(l.width) * scale_;
    return out;
}

// Runs the same Arrange as Layout with the atlas set aside, so the results agree except that
// atlasEpoch stays 0. The pointer is put back before returning.
TextLayoutResult TextLayout::Measure(std::string_view utf8, const TextStyle& style, const TextRect& box) {
    GlyphAtlas* atlas = atlas_;
    atlas_ = nullptr;
    TextLayoutResult result = Arrange(utf8, style, box);
    atlas_ = atlas;
    return result;
}

TextLayoutResult TextLayout::Layout(std::string_view utf8, const TextStyle& style, const TextRect& box,
                                    std::span<GlyphQuad> quads) {
    TextLayoutResult result = Arrange(utf8, style, box);
    // Having lines means Prepare accepted the font, so style.font can be dereferenced below.
    if (!atlas_ || lines_.empty()) return result;

    Font& font = *style.font;
    const float rasterScale = std::clamp(Finite(style.rasterScale, 1.0f), 1e-3f, 1e3f);
    const float devicePixels = result.size * rasterScale;
    const int bucket = GlyphAtlas::BucketSize(devicePixels);
    // The images are drawn scaled from their bucket to the size they serve (k is within 3% of 1).
    const float k = devicePixels / static_cast<float>(bucket);
    // The stroke goes from layout units to device pixels, then to the bucket's own pixels, since
    // it is scaled by k with the image when drawn.
    const int outline = GlyphAtlas::OutlineBucket(Finite(style.outline, 0.0f) * rasterScale / k);
    const float scale = result.size / static_cast<float>(font.unitsPerEm());
    // Layout units per image pixel: k brings the image to device size, and the division leaves
    // device pixels.
    const float toLayout = k / rasterScale;
    const float texel = 1.0f / static_cast<float>(atlas_->pageSize());

    // Every outline first, so no outline covers a neighbouring glyph's fill.
    for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
        const bool outlinePass = pass == 0;
        for (std::size_t l = 0; l < lines_.size(); ++l) {
            const Line& line = lines_[l];
            const float x0 = LineX(line);
            const float baseline = lineTop_ - static_cast<float>(l) * lineAdvance_;
            std::int64_t pen = 0;  // font units from the line's start: no drift along a line
            for (int i = line.first; i < line.end; ++i) {
                const ShapedGlyph& g = glyphs_[static_cast<std::size_t>(i)];
                const std::int64_t at = pen;
                // The pen advances before any skip, so spaces and missing images still leave their
                // room and later glyphs keep their places.
                pen += g.advance;
                if (g.space) continue;
                const AtlasGlyph* image = atlas_->Find(font, g.glyph, bucket, outlinePass ? outline : 0);
                if (!image) {
                    // Counts images rather than glyphs: one that lacks both its outline and its
                    // fill adds two.
                    ++result.missingGlyphs;
                    continue;
                }
                // An image without pixels needs no quad and is not counted as missing.
                if (image->width == 0) continue;
                // The pen snapped to a device pixel, so an image at its own size lands on whole pixels.
                const float penX = std::round((x0 + static_cast<float>(at + g.xOffset) * scale) * rasterScale);
                // At a rasterScale of 2 a baseline of 10.3 is 20.6 device pixels, rounds to 21,
                // and is drawn at 10.5.
                const float penY = std::round((baseline + static_cast<float>(g.yOffset) * scale) * rasterScale);
                // Counting goes on after the buffer is full, so quadsNeeded is the size a second
                // call needs. With an empty span nothing is written.
                if (result.quadsNeeded++ >= static_cast<int>(quads.size())) continue;
                GlyphQuad& q = quads[static_cast<std::size_t>(result.quadCount++)];
                // The image's left and top are offsets from the pen in image pixels, so they are
                // scaled by toLayout and added after the snapping.
                q.min.x = penX / rasterScale + static_cast<float>(image->left) * toLayout;
                q.max.y = penY / rasterScale + static_cast<float>(image->top) * toLayout;
                q.max.x = q.min.x + static_cast<float>(image->width) * toLayout;
                q.min.y = q.max.y - static_cast<float>(image->height) * toLayout;
                q.uvTopLeft = {static_cast<float>(image->x) * texel, static_cast<float>(image->y) * texel};
                q.uvBottomRight = {static_cast<float>(image->x + image->width) * texel,
                                   static_cast<float>(image->y + image->height) * texel};
                q.page = image->page;
                q.outline = outlinePass;
            }
        }
    }
    return result;
}

}  // namespace engine
