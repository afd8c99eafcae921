// Text layout with the real face: measuring that matches what is drawn, kerning, wrapping,
// shrink-to-fit, alignment, broken UTF-8, outlines, the caller's quad buffer, atlas reuse, and
// the same quads and pixels from the same calls.
#include "engine/text/text_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "tests/engine/text/ui_font_fixture.h"

namespace engine {
namespace {

// A box width or height of zero means that the text is not limited in that direction.
constexpr float NO_LIMIT = 0.0f;

// Builds the box from its lower left corner, with y pointing up: Box(100, 200, 400, 300) runs from
// (100, 200) to (500, 500), and its top edge is max.y.
TextRect Box(float x, float y, float width, float height) { return {{x, y}, {x + width, y + height}}; }

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiFonts* fonts = test::LoadedUiFonts();
        ASSERT_NE(fonts, nullptr);
        regular = fonts->regular.get();
        bold = fonts->bold.get();
    }
    TextStyle Style(float size = 48.0f) const { return {.font = regular, .size = size}; }
    // The advance width of one unbroken line.
    float Width(std::string_view text, float size = 48.0f, bool kerning = true) {
        TextStyle style = Style(size);
        style.kerning = kerning;
        return measure.Measure(text, style, Box(0, 0, NO_LIMIT, NO_LIMIT)).extent.x;
    }
    // Cuts the text at the byte offsets of the latest Measure call, so it has to be given that
    // same text. The lines are copied out and stay valid when measure is used again.
    std::vector<std::string> Lines(std::string_view text) const {
        std::vector<std::string> out;
        for (int i = 0; i < measure.lineCount(); ++i) {
            const TextLine line = measure.line(i);
            out.emplace_back(text.substr(static_cast<std::size_t>(line.byteBegin),
                                         static_cast<std::size_t>(line.byteEnd - line.byteBegin)));
        }
        return out;
    }

    Font* regular = nullptr;
    Font* bold = nullptr;
    // Has no atlas, which is enough for measuring; the tests that draw quads make a TextLayout
    // with an atlas of their own.
    TextLayout measure;
};

// Compares positions, texture coordinates, page and outline flag exactly, with no tolerance: the
// tests that use it expect identical quads, not similar ones. Both vectors must hold at least the
// count passed with them.
bool SameQuads(const std::vector<GlyphQuad>& a, int countA, const std::vector<GlyphQuad>& b, int countB) {
    if (countA != countB) return false;
    for (int i = 0; i < countA; ++i) {
        const GlyphQuad &p = a[static_cast<std::size_t>(i)], &q = b[static_cast<std::size_t>(i)];
        if (p.min != q.min || p.max != q.max || p.uvTopLeft != q.uvTopLeft || p.uvBottomRight != q.uvBottomRight ||
            p.page != q.page || p.outline != q.outline)
            return false;
    }
    return true;
}

TEST_F(TextLayoutTest, KerningComesFromTheFaceAndCanBeTurnedOff) {
    for (const char* pair : {"AV", "Ty", "P.", "Ге", "ТА"}) {
        SCOPED_TRACE(pair);
        const std::string text = pair;
        // Finds the end of the first character. An ASCII letter is one byte; the Cyrillic letters
        // used here take two, and their first byte has its top bit set. "Ге" is thus four bytes
        // long and is split after the second.
        const std::size_t split = text[0] & 0x80 ? 2 : 1;
        // Measured one by one the letters have no neighbour to kern with, so their sum is the
        // width without kerning. The pair together must be narrower by more than one unit, and
        // with kerning off it must match the sum.
        const float apart = Width(text.substr(0, split)) + Width(text.substr(split));
        EXPECT_LT(Width(text), apart - 1.0f);
        EXPECT_NEAR(Width(text, 48.0f, false), apart, 1e-3f);
    }

    // The drawn glyphs move with it: the V of "AV" stands further left than without kerning.
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> kerned(4), plain(4);
    TextStyle style = Style();
    layout.Layout("AV", style, Box(0, 0, NO_LIMIT, NO_LIMIT), kerned);
    style.kerning = false;
    layout.Layout("AV", style, Box(0, 0, NO_LIMIT, NO_LIMIT), plain);
    // Kerning moves the second letter of a pair; the first one stays where it was.
    EXPECT_EQ(kerned[0].min, plain[0].min);
    EXPECT_LT(kerned[1].min.x, plain[1].min.x - 1.0f);
}

TEST_F(TextLayoutTest, TheTextsLanguageChoosesTheFacesLanguageForms) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> quads(16);
    TextStyle style = Style();
    // Without a language "fi" is one ligature; Turkish keeps f and a dotted i apart.
    EXPECT_EQ(layout.Layout("Grafik", style, Box(0, 0, NO_LIMIT, NO_LIMIT), quads).quadCount, 5);
    style.language = "tr";
    EXPECT_EQ(layout.Layout("Grafik", style, Box(0, 0, NO_LIMIT, NO_LIMIT), quads).quadCount, 6);
    style.language = "de";
    // Going back to five after the Turkish call shows that the language is taken from the style of
    // each call and does not stick to the layout.
    EXPECT_EQ(layout.Layout("Grafik", style, Box(0, 0, NO_LIMIT, NO_LIMIT), quads).quadCount, 5);
}

TEST_F(TextLayoutTest, WrapsAtSpacesHyphensAndInsideWordsTooLongForTheBox) {
    struct Case {
        const char* what;
        std::string text;
        float width;  // of the box
        std::vector<std::string> lines;
    };
    // The widths are measured with the same face and size as the Style() used in the loop, so each
    // box edge falls exactly where the case needs it. Width("aaa a") leaves room for one letter of
    // the second word, yet the word moves down whole, because it fits on a line of its own.
    // "Programmierung" has no break to offer and is wider than its box, so it is cut after the
    // last letter that fits.
    const std::vector<Case> cases = {
        {"fits exactly", "aaa aaa aaa", Width("aaa aaa"), {"aaa aaa", "aaa"}},
        {"a hair too narrow", "aaa aaa aaa", Width("aaa aaa") - 0.05f, {"aaa", "aaa", "aaa"}},
        {"no limit", "aaa aaa aaa", NO_LIMIT, {"aaa aaa aaa"}},
        {"spaces it breaks at are left out", "aaa     aaa", Width("aaa a"), {"aaa", "aaa"}},
        {"trailing spaces hang past the edge", "aaa   ", Width("aaa"), {"aaa"}},
        {"leading spaces of a paragraph stay", "  aaa", NO_LIMIT, {"  aaa"}},
        {"newlines always break", "aaa\nbb\n\ncc", NO_LIMIT, {"aaa", "bb", "", "cc"}},
        {"carriage returns are dropped", "aaa\r\nbb", NO_LIMIT, {"aaa", "bb"}},
        {"after a hyphen inside a word", "Wi-Fi-Netz", Width("Wi-Fi-"), {"Wi-Fi-", "Netz"}},
        {"not after a hyphen after a space", "aa -5", Width("aa -"), {"aa", "-5"}},
        {"a no-break space holds", "aaa\u00A0aaa", Width("aaa\u00A0a"), {"aaa\u00A0a", "aa"}},
        {"a plain space breaks", "aaa aaa", Width("aaa a"), {"aaa", "aaa"}},
        {"a word wider than the box", "Programmierung", Width("Program"), {"Program", "mierung"}},
        {"one letter per line when nothing more fits", "WWW", 1.0f, {"W", "W", "W"}},
        {"Cyrillic", "Нет подключения к интернету", Width("Нет подключения"), {"Нет подключения", "к интернету"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TextLayoutResult r = measure.Measure(c.text, Style(), Box(0, 0, c.width, NO_LIMIT));
        // This has to come before the loop over Width below, which measures other texts and
        // replaces the lines.
        EXPECT_EQ(Lines(c.text), c.lines);
        EXPECT_EQ(r.lines, static_cast<int>(c.lines.size()));
        // Each expected line is measured alone and the widest is compared with the extent. Spaces
        // dropped at a break or hanging past the edge therefore do not count: "aaa   " must be as
        // wide as "aaa".
        float widest = 0.0f;
        for (const std::string& line : c.lines) widest = std::max(widest, Width(line));
        EXPECT_NEAR(r.extent.x, widest, 0.01f) << "the extent is the widest line as measured alone";
    }
}

TEST_F(TextLayoutTest, WrappedLinesNeverExceedTheBoxAndKeepEveryWord) {
    const std::string text =
        "С твоего согласия наши партнёры смогут показывать тебе рекламу с учётом твоих интересов.";
    // From the widest word up, so no word has to be cut.
    float widestWord = 0.0f;
    // A word wider than those listed would be cut in the narrowest box, and joining the lines
    // would then put a space into the middle of it. If the text changes, its widest word has to be
    // in this list.
    for (const char* word : {"согласия", "партнёры", "показывать", "рекламу", "интересов."})
        widestWord = std::max(widestWord, Width(word));
    // The steps of 37 move the box edge across the words, so the breaks fall in many different
    // places.
    for (float width = widestWord; width <= 1000.0f; width += 37.0f) {
        SCOPED_TRACE(width);
        const TextLayoutResult r = measure.Measure(text, Style(), Box(0, 0, width, NO_LIMIT));
        EXPECT_LE(r.extent.x, width);
        std::string joined;
        for (const std::string& line : Lines(text)) {
            EXPECT_LE(Width(line), width + 0.01f) << line;
            // Each break in this text takes the place of one space, so joining the lines with
            // single spaces must give the text back. A lost, doubled or cut word would show up in
            // the comparison.
            joined += (joined.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(joined, text);
    }
}

TEST_F(TextLayoutTest, WithoutWrappingALongLineStaysWholeAndDoesNotFit) {
    TextStyle style = Style();
    style.wrap = false;
    // The height of 500 is ample for a single line at size 48, so the text can fail to fit only
    // through its width.
    const TextLayoutResult r = measure.Measure("Нет подключения к интернету", style, Box(0, 0, 200, 500));
    EXPECT_EQ(r.lines, 1);
    EXPECT_FALSE(r.fits);
    EXPECT_NEAR(r.extent.x, Width("Нет подключения к интернету"), 0.01f);
}

TEST_F(TextLayoutTest, ShrinksToTheLargestSizeThatFitsAndNoFurther) {
    const std::string label = "Бесконечный режим";
    const TextRect box = Box(0, 0, 300, 80);  // one line of 64 is 71.4 high
    TextStyle style = Style(64.0f);
    // Setting a minimum size is what allows shrinking. Style() on its own leaves it unset, so the
    // checks further down measure at exactly the size they name.
    style.minSize = 20.0f;
    const TextLayoutResult r = measure.Measure(label, style, box);
    ASSERT_TRUE(r.fits);
    EXPECT_LT(r.size, 64.0f);
    EXPECT_GE(r.size, 20.0f);
    EXPECT_LE(r.extent.x, 300.0f);
    EXPECT_LE(r.extent.y, 80.0f);
    // One unit larger does not fit; the size found does, measured on its own.
    EXPECT_FALSE(measure.Measure(label, Style(r.size + 1.0f), box).fits);
    EXPECT_TRUE(measure.Measure(label, Style(r.size), box).fits);

    // A text that fits keeps its size; one that fits nowhere stays at the minimum, not fitting.
    EXPECT_EQ(measure.Measure("Да", style, box).size, 64.0f);
    // A line at size 20 is about 71.4 * 20 / 64 = 22.3 high, so a box 30 high holds one line, and
    // three labels do not go into a width of 100. Even the minimum fails, and the result has to
    // say so instead of going smaller.
    const TextLayoutResult tooLong = measure.Measure(label + " " + label + " " + label, style, Box(0, 0, 100, 30));
    EXPECT_FALSE(tooLong.fits);
    EXPECT_EQ(tooLong.size, 20.0f);
    // A minimum between whole steps is itself a candidate.
    style.minSize = 20.5f;
    // Whole steps down from 64 pass from 21 to 20 and would miss 20.5, so the minimum has to be
    // tried for itself.
    EXPECT_EQ(measure.Measure(label + " " + label + " " + label, style, Box(0, 0, 100, 30)).size, 20.5f);
}

TEST_F(TextLayoutTest, ShrinkingWrappedTextTakesTheLargestSizeWhoseLinesFitTheHeight) {
    const std::string text = "Мы показываем рекламу, чтобы Tarvonix оставался бесплатным.";
    const TextRect box = Box(0, 0, 600, 150);
    TextStyle style = Style(60.0f);
    style.minSize = 24.0f;
    const TextLayoutResult r = measure.Measure(text, style, box);
    ASSERT_TRUE(r.fits);
    EXPECT_GT(r.lines, 1);
    // Tries each whole size from just above the result up to the size asked for, so a search that
    // gave up too early is caught whichever size it missed.
    for (float size = r.size + 1.0f; size <= 60.0f; size += 1.0f)
        EXPECT_FALSE(measure.Measure(text, Style(size), box).fits) << size;
}

TEST_F(TextLayoutTest, AlignsTheLinesInTheBox) {
    const TextRect box = Box(100, 200, 400, 300);  // x 100..500, y 200..500
    struct Case {
        TextAlign align;
        TextVerticalAlign vertical;
        float left;  // of the bounds
        float top;
    };
    const float w = Width("Настройки"), h = measure.Measure("Настройки", Style(), box).extent.y;
    // The box has its centre at (300, 350). Centred text starts half its width left of 300, and
    // text in the middle has its top half its height above 350. At the bottom the top edge is 200
    // + h, since y points up. left and top are compared with bounds.min.x and bounds.max.y.
    const Case cases[] = {
        {TextAlign::Left, TextVerticalAlign::Top, 100, 500},
        {TextAlign::Center, TextVerticalAlign::Top, 300 - w / 2, 500},
        {TextAlign::Right, TextVerticalAlign::Top, 500 - w, 500},
        {TextAlign::Left, TextVerticalAlign::Middle, 100, 350 + h / 2},
        {TextAlign::Center, TextVerticalAlign::Middle, 300 - w / 2, 350 + h / 2},
        {TextAlign::Right, TextVerticalAlign::Bottom, 500 - w, 200 + h},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.align) << "/" << static_cast<int>(c.vertical));
        TextStyle style = Style();
        style.align = c.align;
        style.verticalAlign = c.vertical;
        const TextLayoutResult r = measure.Measure("Настройки", style, box);
        EXPECT_NEAR(r.bounds.min.x, c.left, 1e-3f);
        EXPECT_NEAR(r.bounds.max.y, c.top, 1e-3f);
        EXPECT_NEAR(r.bounds.width(), w, 1e-3f);
        EXPECT_NEAR(r.bounds.height(), h, 1e-3f);
        // The first baseline sits an ascender below the top.
        EXPECT_NEAR(measure.line(0).baseline, c.top - regular->Metrics(48.0f).ascender, 1e-3f);
    }

    // Each line is aligned on its own; lines are a line height apart.
    TextStyle centred = Style(32.0f);
    centred.align = TextAlign::Center;
    measure.Measure("Авторы\nПрограммирование\nЗвук", centred, box);
    ASSERT_EQ(measure.lineCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The start of a line plus half its width must be the centre of the box, 300, whatever the
        // width of the line. Centring the block as a whole would move the shorter lines off it.
        EXPECT_NEAR(measure.line(i).x + measure.line(i).width / 2, 300.0f, 1e-3f);
        if (i > 0) {
            // Baselines fall from line to line because y points up, so the later one is subtracted
            // from the earlier one.
            EXPECT_NEAR(measure.line(i - 1).baseline - measure.line(i).baseline, regular->Metrics(32.0f).lineHeight, 1e-3f);
        }
    }
}

TEST_F(TextLayoutTest, QuadsMoveWithTheBoxAndSitOnTheirLines) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> here(64), there(64);
    TextStyle style = Style();
    style.align = TextAlign::Right;
    const TextLayoutResult a = layout.Layout("Лучший результат", style, Box(10, 20, 700, 100), here);
    const TextLayoutResult b = layout.Layout("Лучший результат", style, Box(47, 31, 700, 100), there);
    ASSERT_EQ(a.quadCount, b.quadCount);
    ASSERT_EQ(a.quadCount, 15);  // every letter, not the space
    for (int i = 0; i < a.quadCount; ++i) {
        // The boxes differ by 47 - 10 = 37 and 31 - 20 = 11. Each quad must move by exactly that
        // much, with no rounding that depends on where the box stands.
        EXPECT_EQ(there[static_cast<std::size_t>(i)].min - here[static_cast<std::size_t>(i)].min, glm::vec2(37, 11));
        EXPECT_EQ(there[static_cast<std::size_t>(i)].max - here[static_cast<std::size_t>(i)].max, glm::vec2(37, 11));
    }
    // Ink stays within a few pixels of the advance box (bearings), right-aligned at the box's edge.
    for (int i = 0; i < a.quadCount; ++i) {
        const GlyphQuad& q = here[static_cast<std::size_t>(i)];
        EXPECT_GE(q.min.x, a.bounds.min.x - 4.0f);
        EXPECT_LE(q.max.x, a.bounds.max.x + 4.0f);
        EXPECT_LE(q.max.y, a.bounds.max.y + 1.0f);
        EXPECT_GE(q.min.y, a.bounds.min.y - 1.0f);
    }
    EXPECT_NEAR(a.bounds.max.x, 710.0f, 1e-3f);
    // The quads follow the order of the text, so number 14 is the last of the 15 letters. Its ink
    // may miss the edge at 10 + 700 = 710 by its side bearing, hence the wider tolerance than for
    // the bounds.
    EXPECT_NEAR(here[14].max.x, 710.0f, 4.0f);
}

TEST_F(TextLayoutTest, MeasuresTheSameAtEveryScale) {
    const std::string text = "Ты можешь изменить свой выбор в любое время в настройках.";
    const TextLayoutResult one = measure.Measure(text, Style(40.0f), Box(0, 0, 500, NO_LIMIT));
    const std::vector<std::string> linesAtOne = Lines(text);
    // Text size and box width are both doubled, so each break must fall in the same place and the
    // extent must double. Rounding advances to whole pixels would break this.
    const TextLayoutResult two = measure.Measure(text, Style(80.0f), Box(0, 0, 1000, NO_LIMIT));
    EXPECT_EQ(Lines(text), linesAtOne);
    EXPECT_NEAR(two.extent.x, one.extent.x * 2.0f, 1e-3f);
    EXPECT_NEAR(two.extent.y, one.extent.y * 2.0f, 1e-3f);

    // Rasterizing for a denser screen changes the images, not the layout.
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> quads(128);
    TextStyle dense = Style(40.0f);
    dense.rasterScale = 2.25f;
    const TextLayoutResult drawn = layout.Layout(text, dense, Box(0, 0, 500, NO_LIMIT), quads);
    // Compared without tolerance: the raster scale must not enter the measuring at all, so even
    // the last bit has to agree with the plain measurement.
    EXPECT_EQ(drawn.extent, one.extent);
    EXPECT_EQ(drawn.lines, one.lines);
    EXPECT_EQ(atlas.Find(*regular, regular->GlyphIndex(U'Т'), 90)->pixelSize, 90) << "rasterized at 40 × 2.25";
}

TEST_F(TextLayoutTest, BrokenUtf8DrawsReplacementBoxesAndNeverCrashes) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> quads(16);
    // The literal is in two parts because a hex escape takes in all the hex digits after it, and
    // a, b and c are such digits. FF and FE cannot occur in UTF-8, and the C3 at the end lacks the
    // byte that should follow: three bad sequences and three letters make six quads.
    const TextLayoutResult r = layout.Layout("\xFF\xFE" "abc\xC3", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT), quads);
    EXPECT_EQ(r.unknownCharacters, 3) << "one U+FFFD per bad sequence; the face has none, so its missing-glyph box";
    EXPECT_EQ(r.quadCount, 6);
    EXPECT_EQ(r.lines, 1);

    // Random bytes through a small layout: bounded, truncated when too long, never out of bounds.
    TextLayout small(&atlas, {.maxCharacters = 40, .maxLines = 4});
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 120);
    // Room for 24 quads is less than the 40 characters allowed, and inputs of up to 120 bytes can
    // exceed both, so the buffer limit and the character limit each come into play.
    std::vector<GlyphQuad> few(24);
    for (int round = 0; round < 300; ++round) {
        std::string bytes(static_cast<std::size_t>(length(random)), '\0');
        for (char& b : bytes) b = static_cast<char>(byte(random));
        const TextLayoutResult out = small.Layout(bytes, Style(20.0f), Box(0, 0, 200, 100), few);
        ASSERT_LE(out.quadCount, 24);
        ASSERT_LE(out.lines, 4);
        for (int i = 0; i < small.lineCount(); ++i) {
            ASSERT_LE(small.line(i).byteBegin, small.line(i).byteEnd);
            // Callers cut the text at these offsets, as Lines does, so they have to stay inside
            // the input however broken its bytes are.
            ASSERT_LE(static_cast<std::size_t>(small.line(i).byteEnd), bytes.size());
        }
    }
}

TEST_F(TextLayoutTest, TextPastTheLimitsIsCutAndSaysSo) {
    TextLayout small(nullptr, {.maxCharacters = 8, .maxLines = 2});
    // This text has 15 characters against a limit of 8, while the next one has 4. Nothing is drawn
    // here, so the layout does without an atlas.
    EXPECT_TRUE(small.Measure("Настройки звука", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT)).truncated);
    EXPECT_FALSE(small.Measure("Звук", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT)).truncated);
    // Five characters with the newlines, within the limit of 8, so it is the third line alone that
    // goes over.
    const TextLayoutResult lines = small.Measure("a\nb\nc", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT));
    EXPECT_TRUE(lines.truncated);
    EXPECT_EQ(lines.lines, 2);
    EXPECT_TRUE(small.Measure("aaaa aaaa aaaa", Style(), Box(0, 0, Width("aaaa"), NO_LIMIT)).truncated);
}

TEST_F(TextLayoutTest, OutlineQuadsComeFirstAndSurroundTheirGlyphs) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> quads(32);
    TextStyle style = Style();
    style.outline = 3.0f;
    const TextLayoutResult r = layout.Layout("+10 Ой", style, Box(0, 0, NO_LIMIT, NO_LIMIT), quads);
    // Five visible characters, each with an outline and a fill; the space has neither.
    ASSERT_EQ(r.quadCount, 10);
    for (int i = 0; i < 5; ++i) {
        // Both halves follow the order of the text, so outline i belongs to fill i + 5. Having all
        // the outlines first lets quads drawn in order put each fill on top of the outlines of its
        // neighbours as well.
        const GlyphQuad &outline = quads[static_cast<std::size_t>(i)], &fill = quads[static_cast<std::size_t>(i + 5)];
        EXPECT_TRUE(outline.outline);
        EXPECT_FALSE(fill.outline);
        // The stroke of 3 must show on all four sides. The tolerance of 1 leaves room for images
        // being whole pixels in size.
        EXPECT_NEAR(fill.min.x - outline.min.x, 3.0f, 1.0f);
        EXPECT_NEAR(outline.max.x - fill.max.x, 3.0f, 1.0f);
        EXPECT_NEAR(outline.max.y - fill.max.y, 3.0f, 1.0f);
        EXPECT_NEAR(fill.min.y - outline.min.y, 3.0f, 1.0f);
    }
}

TEST_F(TextLayoutTest, ABufferTooSmallTakesTheFirstQuadsAndSaysHowManyAreNeeded) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> all(16), three(3);
    const TextLayoutResult full = layout.Layout("Tarvonix", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT), all);
    const TextLayoutResult cut = layout.Layout("Tarvonix", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT), three);
    EXPECT_EQ(full.quadsNeeded, 8);
    EXPECT_EQ(cut.quadCount, 3);
    EXPECT_EQ(cut.quadsNeeded, 8);
    // A short buffer cuts the list off but does not change it: the quads that do fit are the same
    // as in the full run.
    EXPECT_TRUE(SameQuads(three, 3, all, 3));
    // An empty buffer is allowed and still yields the count, so a caller can ask first and then
    // make room.
    EXPECT_EQ(layout.Layout("Tarvonix", Style(), Box(0, 0, NO_LIMIT, NO_LIMIT), {}).quadsNeeded, 8);
}

TEST_F(TextLayoutTest, LayingOutAgainReusesTheAtlasAndDirtiesNothing) {
    GlyphAtlas atlas;
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> first(64), second(64);
    TextStyle style = Style();
    style.outline = 2.0f;
    const TextLayoutResult a = layout.Layout("Новый рекорд!", style, Box(0, 0, NO_LIMIT, NO_LIMIT), first);
    const std::uint64_t rasterized = atlas.stats().rasterized;
    EXPECT_GT(rasterized, 0u);
    AtlasUpload upload;
    // Takes the changes of the first layout out of the dirty rectangle. Without this the check
    // after the second layout would find those old changes and fail.
    ASSERT_TRUE(atlas.TakeUpload(0, upload));

    // Nothing was refused in the frame before, so no page is cleared and the epoch stays as it
    // was. The quads of the first layout would still be good to draw.
    atlas.BeginFrame();
    const TextLayoutResult b = layout.Layout("Новый рекорд!", style, Box(0, 0, NO_LIMIT, NO_LIMIT), second);
    EXPECT_EQ(atlas.stats().rasterized, rasterized);
    EXPECT_TRUE(atlas.DirtyRect(0).empty());
    EXPECT_TRUE(SameQuads(first, a.quadCount, second, b.quadCount));
    EXPECT_EQ(a.atlasEpoch, b.atlasEpoch);
}

TEST_F(TextLayoutTest, AFullAtlasLeavesGlyphsOutThenMovesItsEpochSoTheTextIsLaidOutAgain) {
    GlyphAtlas atlas({.pageSize = 128, .maxPages = 1});
    TextLayout layout(&atlas);
    std::vector<GlyphQuad> quads(128);
    const std::string text = "С твоего согласия наши партнёры смогут показывать тебе рекламу";
    const TextLayoutResult r = layout.Layout(text, Style(40.0f), Box(0, 0, NO_LIMIT, NO_LIMIT), quads);
    EXPECT_GT(r.missingGlyphs, 0);
    // The text has 54 letters in nine words. Spaces count neither as drawn nor as missing, and a
    // repeated letter counts each time it occurs.
    EXPECT_EQ(r.quadCount + r.missingGlyphs, 54) << "each letter is either drawn or counted missing";
    atlas.BeginFrame();
    // Glyphs were refused, so BeginFrame clears the page and moves the epoch on. The result keeps
    // the epoch it was laid out with, and comparing the two tells that its texture coordinates no
    // longer hold.
    EXPECT_NE(r.atlasEpoch, atlas.epoch()) << "the renderer sees the quads are stale";
    // Two letters fit on the cleared page, so nothing is missing and the new result carries the
    // current epoch.
    const TextLayoutResult again = layout.Layout("Мы", Style(40.0f), Box(0, 0, NO_LIMIT, NO_LIMIT), quads);
    EXPECT_EQ(again.missingGlyphs, 0);
    EXPECT_EQ(again.atlasEpoch, atlas.epoch());
}

TEST_F(TextLayoutTest, SameCallsGiveTheSameQuadsAndTheSamePixels) {
    const std::vector<std::string> texts = {"Настройки", "Tarvonix: 120", "Protect the bunny", "Öğretici ıİ şŞ",
                                            "Přečti si naše zásady ochrany soukromí"};
    // Lays out each text in both faces with a fresh TextLayout and collects the quads, so the
    // outcome depends only on the atlas passed in and the order of the calls.
    const auto run = [&](GlyphAtlas& atlas, std::vector<std::vector<GlyphQuad>>& out) {
        TextLayout layout(&atlas);
        for (const std::string& text : texts) {
            for (Font* font : {regular, bold}) {
                std::vector<GlyphQuad> quads(128);
                // The values are uneven on purpose of coverage: a minimum size that allows
                // shrinking, an outline of 2.5, a raster scale of 0.75 and a box at fractions
                // bring in the steps where rounding could differ between runs.
                TextStyle style{.font = font, .size = 37.0f, .minSize = 20.0f, .align = TextAlign::Center,
                                .outline = 2.5f, .rasterScale = 0.75f};
                const TextLayoutResult r = layout.Layout(text, style, Box(3.5f, 7.25f, 420, 90), quads);
                // Cuts the vector to the quads that were written, so the unused rest of the 128
                // takes no part in the comparison.
                quads.resize(static_cast<std::size_t>(r.quadCount));
                out.push_back(quads);
            }
        }
    };
    // Both atlases start empty. Images are packed in the order they are asked for, so the same
    // calls must put them in the same places.
    GlyphAtlas atlasA, atlasB;
    std::vector<std::vector<GlyphQuad>> a, b;
    run(atlasA, a);
    run(atlasB, b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Two empty results would count as equal, so each layout must have drawn something.
        EXPECT_FALSE(a[i].empty());
        EXPECT_TRUE(SameQuads(a[i], static_cast<int>(a[i].size()), b[i], static_cast<int>(b[i].size()))) << i;
    }
    ASSERT_EQ(atlasA.pageCount(), atlasB.pageCount());
    for (int p = 0; p < atlasA.pageCount(); ++p) {
        // Compares whole pages, pageSize * pageSize bytes at one byte per texel. The space between
        // the images is included, so it has to have the same content in both atlases too.
        EXPECT_EQ(std::memcmp(atlasA.PagePixels(p), atlasB.PagePixels(p),
                              static_cast<std::size_t>(atlasA.pageSize()) * static_cast<std::size_t>(atlasA.pageSize())),
                  0)
            << "page " << p;
    }
}

}  // namespace
}  // namespace engine
