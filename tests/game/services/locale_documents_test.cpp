// Checks the shipped message documents under assets/locale: shape, ids, caption lengths, glyph coverage.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// Loads each language's message document from the assets and runs the same checks on it, one test
// instance per language code. The fixture parses the XML into a map from id to text and collects
// entry faults in a list, which a single test reports so that the others do not repeat them. The
// remaining tests work on the map: they decode the texts as UTF-8, compare the characters with the
// font's blocks, measure short captions and count texts identical to the English ones. English is
// loaded a second time as the reference for that last check.
const std::vector<std::string> LOCALE_CODES = {"en", "de", "ru", "es", "fr", "pt", "sv",
                                               "da", "nl", "cs", "pl", "tr", "it"};

// Ids drawn on captions and buttons sized for about 16 characters; 20 leaves a little slack.
const std::set<int> SHORT_CAPTION_IDS = {1, 2, 3, 4, 5, 7, 9, 12, 13, 14, 15, 16, 29, 37, 38};
constexpr std::size_t SHORT_CAPTION_MAX_CODE_POINTS = 20;

// A few texts may match English on purpose (loan words, the game's name); more means an untranslated copy.
constexpr int MAX_TEXTS_EQUAL_TO_ENGLISH = 3;

std::string DocumentPath(const std::string& code) {
    // The code appears twice and the file has no extension: "de" gives locale/de/i18n_de under the
    // assets folder.
    return std::string(TARVONIX_ASSETS_DIR) + "/locale/" + code + "/i18n_" + code;
}

std::set<int> ExpectedIds() {
    std::set<int> ids;
    for (int id = 1; id <= 38; ++id) {
        // Id 26 is left out on purpose, so a complete document has 37 messages and one that
        // defines 26 fails.
        if (id != 26) ids.insert(id);
    }
    return ids;
}

// Strict UTF-8 decoding; nullopt on any malformed, overlong or surrogate sequence.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The smallest value that needs a sequence of this length; anything below it was encoded
        // in more bytes than necessary.
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1; cp = lead & 0x1F; minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2; cp = lead & 0x0F; minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3; cp = lead & 0x07; minimum = 0x10000;
        } else {
            // Reached by a continuation byte with no lead before it, or by a byte from 0xF8 up.
            return std::nullopt;
        }
        // i + extra is the index of the sequence's last byte. A lone 0xC3 at the end of a one-byte
        // text gives 0 + 1 >= 1 and is refused before the loop could read past the end.
        if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0) return std::nullopt;
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            // Each continuation byte adds six bits. For 0xC3 0xAD the lead leaves 3, which becomes
            // 0xC0 after the shift, and 0x2D makes it 0xED, the letter í.
            cp = (cp << 6) | (next & 0x3F);
        }
        // The upper bound is needed because a four-byte lead can carry values beyond Unicode's
        // last code point.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

// The game's font carries these blocks only; anything else would draw as a missing glyph.
bool FontCovers(char32_t cp) {
    // Tabs and line breaks lie below 0x20 and so count as uncovered, as does the euro sign at
    // 0x20AC.
    return (cp >= 0x0020 && cp <= 0x007E)     // Basic Latin, printable
        || (cp >= 0x00A0 && cp <= 0x00FF)     // Latin-1 Supplement
        || (cp >= 0x0100 && cp <= 0x024F)     // Latin Extended-A and -B
        || (cp >= 0x1E00 && cp <= 0x1EFF)     // Latin Extended Additional
        || (cp >= 0x0400 && cp <= 0x04FF)     // Cyrillic
        || (cp >= 0x2000 && cp <= 0x206F);    // General Punctuation
}

std::optional<int> ParseDecimalId(const char* raw) {
    const std::string s = raw;
    // A missing attribute arrives as an empty string and is refused here. Six digits at most keep
    // stoi within the range of int, so it cannot throw.
    if (s.empty() || s.size() > 6) return std::nullopt;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return std::stoi(s);
}

// A parsed document: id -> text for the well-formed entries, plus a line for every malformed one.
struct LoadedDocument {
    // Kept next to the map because the map sorts by id, and the check of the file's order has to
    // walk the original nodes.
    pugi::xml_document xml;
    std::map<int, std::string> texts;
    std::vector<std::string> problems;
};

// Fails fatally only when nothing can be read; entry faults go to `problems` for one test to report.
void LoadDocument(const std::string& code, LoadedDocument& doc) {
    const std::string path = DocumentPath(code);
    const pugi::xml_parse_result result = doc.xml.load_file(path.c_str());
    ASSERT_TRUE(result) << path << ": " << result.description() << " at offset " << result.offset;

    // pugixml returns an empty node when a child is missing and accepts further calls on it, so a
    // document without <resources> ends in the assertion below too.
    const pugi::xml_node messages = doc.xml.child("resources").child("messages");
    ASSERT_TRUE(messages) << path << ": no <resources><messages> element";

    for (const pugi::xml_node node : messages.children()) {
        // XML comments do not get here, since pugixml's default parsing drops them; stray text
        // between the entries does.
        if (node.type() != pugi::node_element) {
            doc.problems.push_back("a non-element node in <messages>");
            continue;
        }
        const std::optional<int> id = ParseDecimalId(node.attribute("id").value());
        if (!id) {
            doc.problems.push_back(std::string("<") + node.name() + "> with id \"" + node.attribute("id").value() +
                                   "\", not a decimal number");
            continue;
        }
        // No continue here: the text of a wrongly named element is still stored, so the other
        // tests check it as well.
        if (std::string(node.name()) != "string") {
            doc.problems.push_back("id " + std::to_string(*id) + " is a <" + node.name() + ">, not a <string>");
        }
        const std::string text = node.attribute("text").value();
        if (text.empty()) doc.problems.push_back("id " + std::to_string(*id) + " has no text");
        // emplace keeps the first text of a repeated id; the second is only reported.
        if (!doc.texts.emplace(*id, text).second) {
            doc.problems.push_back("id " + std::to_string(*id) + " appears twice");
        }
    }
}

class LocaleDocumentTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // A fatal failure inside a helper ends only that helper. The wrapper passes it on to
        // SetUp, and googletest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(LoadDocument(GetParam(), doc));
    }

    LoadedDocument doc;
};

TEST_P(LocaleDocumentTest, HoldsEveryMessageIdExactlyOnce) {
    for (const std::string& problem : doc.problems) ADD_FAILURE() << DocumentPath(GetParam()) << ": " << problem;

    std::set<int> ids;
    for (const auto& [id, text] : doc.texts) ids.insert(id);
    EXPECT_EQ(ids, ExpectedIds());

    // The file lists ids ascending so a missing or misplaced entry stands out in review.
    int previous = 0;
    // Strictly ascending, not consecutive: 25 followed by 27 passes, while 27 followed by 25 or by
    // another 27 fails.
    for (const pugi::xml_node node : doc.xml.child("resources").child("messages").children("string")) {
        const int id = node.attribute("id").as_int();
        EXPECT_GT(id, previous) << "id " << id << " follows " << previous;
        previous = id;
    }
}

TEST_P(LocaleDocumentTest, TextsAreValidUtf8InTheFontsBlocks) {
    for (const auto& [id, text] : doc.texts) {
        const auto codePoints = DecodeUtf8(text);
        ASSERT_TRUE(codePoints.has_value()) << "id " << id << " is not valid UTF-8";
        for (char32_t cp : *codePoints) {
            // The cast makes the code point print as a number. The id is streamed before std::hex,
            // so it stays decimal.
            EXPECT_TRUE(FontCovers(cp)) << "id " << id << " has U+" << std::hex << std::uppercase
                                        << static_cast<std::uint32_t>(cp) << " outside the font";
        }
    }
}

TEST_P(LocaleDocumentTest, ShortCaptionsFitTheirButtons) {
    for (int id : SHORT_CAPTION_IDS) {
        const auto found = doc.texts.find(id);
        ASSERT_NE(found, doc.texts.end()) << "id " << id << " missing";
        const auto codePoints = DecodeUtf8(found->second);
        ASSERT_TRUE(codePoints.has_value()) << "id " << id << " is not valid UTF-8";
        // Counts code points, because Cyrillic letters take two bytes each and a byte count would
        // halve the room for Russian.
        EXPECT_LE(codePoints->size(), SHORT_CAPTION_MAX_CODE_POINTS)
            << "id " << id << " \"" << found->second << "\" is " << codePoints->size() << " code points";
    }
}

TEST_P(LocaleDocumentTest, IsTranslatedRatherThanCopiedFromEnglish) {
    if (GetParam() == "en") GTEST_SKIP() << "English is the reference";
    LoadedDocument english;
    ASSERT_NO_FATAL_FAILURE(LoadDocument("en", english));

    std::string copied;
    int copies = 0;
    for (const auto& [id, text] : doc.texts) {
        const auto reference = english.texts.find(id);
        // Ids that English lacks are passed over here; the test of the id set reports those.
        if (reference != english.texts.end() && reference->second == text) {
            ++copies;
            copied += " " + std::to_string(id);
        }
    }
    EXPECT_LE(copies, MAX_TEXTS_EQUAL_TO_ENGLISH) << "ids equal to English:" << copied;
}

// The language code itself becomes the end of the test's name. Googletest accepts only letters,
// digits and underscores there, so a code with a hyphen would need converting.
INSTANTIATE_TEST_SUITE_P(AllLanguages, LocaleDocumentTest, ::testing::ValuesIn(LOCALE_CODES),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

TEST(LocaleDocumentUtf8, CountsCodePointsNotBytes) {
    // Nine letters in ten bytes, as í takes two; the Russian word below has nine letters in
    // eighteen bytes.
    EXPECT_EQ(DecodeUtf8("Nastavení")->size(), 9u);
    EXPECT_EQ(DecodeUtf8("Настройки")->size(), 9u);
    EXPECT_FALSE(DecodeUtf8("\xC3").has_value());          // truncated sequence
    EXPECT_FALSE(DecodeUtf8("\xC0\xAF").has_value());      // overlong '/'
    EXPECT_FALSE(DecodeUtf8("\xED\xA0\x80").has_value());  // surrogate
}

}  // namespace
