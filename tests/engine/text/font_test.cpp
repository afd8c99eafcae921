// The font face: finding it, loading it (and failing to, in one sentence), its metrics and the
// kerning it keeps in its GPOS table; and that it draws every character the locale documents use.
#include "engine/text/font.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "engine/text/ui_fonts.h"
#include "engine/text/utf8.h"
#include "tests/engine/text/ui_font_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A scratch directory for files made by a test. The process id in its name keeps test processes
// that run at the same time apart. The destructor removes the directory with its contents, so a
// path returned by Write is good only while the object lives. Two objects alive in one process
// would share the directory, and the first to go would delete the files of the other.
class ScratchDir {
public:
    ScratchDir() : path_(fs::temp_directory_path() / ("tarvonix-font-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~ScratchDir() { fs::remove_all(path_); }
    // The stream is a temporary, so it is flushed and closed at the end of its statement and the
    // file is complete before its path is returned. Empty bytes still leave an empty file behind,
    // which the "empty file" case needs.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path file = path_ / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

private:
    fs::path path_;
};

void ExpectOneSentence(const std::string& error, const std::string& mentions) {
    EXPECT_NE(error.find(mentions), std::string::npos) << error;
    // back() is undefined on an empty string, so the check has to stop here. ASSERT returns from
    // this helper alone; the calling test goes on.
    ASSERT_FALSE(error.empty());
    EXPECT_EQ(error.back(), '.') << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(FontTest, LoadsBothUiFacesWithTheirNamesAndMetrics) {
    UiFonts* fonts = test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(fonts->regular->family(), "Comfortaa");
    EXPECT_EQ(fonts->regular->style(), "Regular");
    EXPECT_EQ(fonts->bold->style(), "Bold");
    EXPECT_NE(fonts->regular->id(), fonts->bold->id());

    // Metrics scale with the size from the face's units.
    const FontMetrics at100 = fonts->regular->Metrics(100.0f);
    const FontMetrics at50 = fonts->regular->Metrics(50.0f);
    EXPECT_GT(at100.ascender, 0.0f);
    EXPECT_LT(at100.descender, 0.0f);
    // The descender lies below the baseline and is negative, so subtracting it adds its depth: 80
    // and -20 would give 100. A line height of at least that sum keeps stacked lines from running
    // into each other.
    EXPECT_GE(at100.lineHeight, at100.ascender - at100.descender);
    EXPECT_FLOAT_EQ(at50.ascender * 2.0f, at100.ascender);
    EXPECT_FLOAT_EQ(at50.lineHeight * 2.0f, at100.lineHeight);
}

TEST(FontTest, FailsToLoadWithOneSentenceThatSaysWhy) {
    ScratchDir dir;
    struct Case {
        const char* what;
        std::string path;
        std::string mentions;
    };
    // The table writes its files as it is built, so dir has to be declared before it and live
    // until the loop is over.
    const Case cases[] = {
        {"missing file", "/nonexistent/tarvonix/Nothing.ttf", "cannot be read: No such file or directory"},
        {"empty file", dir.Write("empty.ttf", ""), "it is empty"},
        {"not a font", dir.Write("text.ttf", "<resources>not a font</resources>"), "is not a font"},
        {"a directory", fs::temp_directory_path().string(), "cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh string for each case, so that a message left by the case before cannot satisfy
        // the check.
        std::string error;
        EXPECT_EQ(Font::Load(c.path, &error), nullptr);
        ExpectOneSentence(error, c.mentions);
    }
}

TEST(FontTest, FindsTheFaceThroughFontconfigAndTakesOnlyTheFamilyAsked) {
    std::string error;
    // The empty second argument means that the app gives no path, which leaves the face to the
    // search.
    const std::string bold = FindFontFile(UI_FONT_BOLD, "", &error);
    EXPECT_EQ(fs::path(bold).filename(), "Comfortaa-Bold.ttf") << error;

    // fontconfig answers an unknown family with some other face; that answer is not taken.
    const FontRequest unknownButKnownPath{"Tarvonix No Such Family", "Regular", UI_FONT_REGULAR.knownPath, "x"};
    EXPECT_EQ(FindFontFile(unknownButKnownPath, "", &error), UI_FONT_REGULAR.knownPath);

    const FontRequest nowhere{"Tarvonix No Such Family", "Bold", "/nonexistent/NoSuch-Bold.ttf", "fonts-nosuch"};
    // Cleared so that the sentence checked next has to come from this call.
    error.clear();
    EXPECT_EQ(FindFontFile(nowhere, "", &error), "");
    ExpectOneSentence(error, "install the package fonts-nosuch");
    EXPECT_NE(error.find("/nonexistent/NoSuch-Bold.ttf"), std::string::npos) << error;
}

TEST(FontTest, APathGivenByTheAppWinsAndMustExist) {
    std::string error;
    // The request is for bold but the path is that of the regular face. Getting the regular path
    // back shows that the given path beat the request.
    EXPECT_EQ(FindFontFile(UI_FONT_BOLD, UI_FONT_REGULAR.knownPath, &error), UI_FONT_REGULAR.knownPath);

    UiFonts fonts;
    // Just one of the two paths is bad, yet the load fails as a whole and leaves both pointers
    // null, so a caller does not meet a half-loaded pair.
    EXPECT_FALSE(fonts.Load("", "/nonexistent/Bold.ttf", &error));
    ExpectOneSentence(error, "/nonexistent/Bold.ttf");
    EXPECT_EQ(fonts.regular, nullptr);
    EXPECT_EQ(fonts.bold, nullptr);
}

TEST(FontTest, KernsThePairsItsGposTableKerns) {
    UiFonts* fonts = test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    for (Font* font : {fonts->regular.get(), fonts->bold.get()}) {
        SCOPED_TRACE(font->style());
        for (const auto& [left, right] : {std::pair{U'A', U'V'}, {U'T', U'y'}, {U'P', U'.'}, {U'Г', U'е'}}) {
            // At size 100 the pair must close up by more than one unit, which rules out a zero or
            // a mere rounding remainder. Half the size must then give half the kerning.
            const float kern = font->Kerning(left, right, 100.0f);
            EXPECT_LT(kern, -1.0f) << static_cast<std::uint32_t>(left) << " " << static_cast<std::uint32_t>(right);
            EXPECT_FLOAT_EQ(font->Kerning(left, right, 50.0f) * 2.0f, kern);
        }
    }
}

// Every character of every document under assets/locale, read from the bytes (so no markup
// hides one) and from the parsed values (so an entity cannot either).
TEST(FontCoverageTest, BothUiFacesDrawEveryCharacterOfEveryLocaleDocument) {
    UiFonts* fonts = test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    std::map<std::string, std::set<char32_t>> charactersByDocument;
    std::set<std::string> languages;
    for (const auto& language : fs::directory_iterator(fs::path(TARVONIX_ASSETS_DIR) / "locale")) {
        if (!language.is_directory()) continue;
        languages.insert(language.path().filename().string());
        for (const auto& document : fs::directory_iterator(language.path())) {
            std::ifstream in(document.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string text = bytes.str();
            // Indexing the map creates the entry, so a document counts towards the total below
            // even if it has no characters.
            std::set<char32_t>& characters = charactersByDocument[document.path().string()];
            const auto add = [&](std::string_view s) {
                for (std::size_t pos = 0; pos < s.size();) {
                    // The loop has no increment of its own: DecodeUtf8At moves pos past what it
                    // decoded. A replacement character written out in a document fails here too,
                    // just like a broken sequence.
                    const char32_t c = DecodeUtf8At(s, pos);
                    EXPECT_NE(c, REPLACEMENT_CHARACTER) << document.path() << " is not valid UTF-8";
                    if (c != U'\n' && c != U'\r' && c != U'\t') characters.insert(c);
                }
            };
            add(text);
            pugi::xml_document xml;
            ASSERT_TRUE(xml.load_string(text.c_str())) << document.path();
            // The raw bytes of an entity such as &#8212; hold just ASCII characters; the dash
            // itself appears only in the parsed value. Hence the second pass over attributes and
            // text nodes.
            for (const pugi::xpath_node& node : xml.select_nodes("//@* | //text()")) {
                // An XPath result holds either an attribute or a node. The attribute handle tests
                // false for a text node, and the value is then read from the node.
                add(node.attribute() ? node.attribute().value() : node.node().value());
            }
        }
    }
    for (const char* code : {"en", "de", "ru", "es", "fr", "pt", "sv", "da", "nl", "cs", "pl", "tr", "it"})
        EXPECT_TRUE(languages.count(code)) << "no locale folder for " << code;
    // Thirteen languages with at least one document each. Without this check an empty locale
    // folder would let the loop below pass with nothing to look at.
    ASSERT_GE(charactersByDocument.size(), 13u);

    for (const auto& [document, characters] : charactersByDocument) {
        for (char32_t c : characters) {
            for (const Font* font : {fonts->regular.get(), fonts->bold.get()}) {
                EXPECT_TRUE(font->HasGlyph(c)) << document << ": Comfortaa " << font->style() << " has no U+"
                                               << std::hex << std::uppercase << static_cast<std::uint32_t>(c);
            }
        }
    }
}

}  // namespace
}  // namespace engine
