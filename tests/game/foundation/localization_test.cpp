// The language the game manager picks and the texts it shows: from the user's locale at the
// first start, from the store afterwards, and fallbacks for damaged message documents.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/foundation/game_manager.h"
#include "game/services/messages.h"
#include "tests/support/test_platform.h"

namespace {

using game::GameManager;
using game::Messages;
using platform::LogLevel;
using test_support::LinesAt;
using test_support::PrefRecorder;

// The texts of a shipped document, read here on their own.
std::map<int, std::string> ShippedTexts(const std::string& code) {
    // Stays empty when the document cannot be loaded; callers assert that it is not, so a missing
    // file fails the test instead of leaving nothing to compare.
    std::map<int, std::string> texts;
    pugi::xml_document doc;
    const std::string path = std::string(TARVONIX_ASSETS_DIR) + "/locale/" + code + "/i18n_" + code;
    if (!doc.load_file(path.c_str())) return texts;
    // Takes the first messages element only, and emplace keeps the first text of a repeated id,
    // the same two rules the game is held to further down.
    for (pugi::xml_node node : doc.document_element().child("messages").children("string"))
        texts.emplace(node.attribute("id").as_int(), node.attribute("text").value());
    return texts;
}

// Takes the platform as an argument because each test sets up its own language, store or resources
// folder first; the manager picks the language while it launches.
GameManager* Launch(test_support::TestPlatform& platform) {
    platform.scene().CreateObject("GameManager").AddComponent<GameManager>();
    return GameManager::Instance();
}

// Without a stored value the key is absent and the system language decides. keptInStore and
// gameLang are separate because they may differ: a stored "xx" stays in the store while the game
// runs in "en".
struct LanguageCase {
    const char* name;
    const char* system;
    std::optional<std::string> stored;
    const char* keptInStore;
    const char* gameLang;
};

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, PicksTheLanguageStoresItAtEveryStartAndShowsItsTexts) {
    const LanguageCase& c = GetParam();
    test_support::TestPlatform platform;
    platform.services.systemLanguage = c.system;
    if (c.stored) platform.prefs.SetString(GameManager::LANGUAGE, *c.stored);
    // Created after the stored language is put in place, so that only the write of the launch is
    // counted.
    PrefRecorder recorder(platform.prefs);
    platform::ScopedLogCapture capture;

    GameManager* gm = Launch(platform);

    ASSERT_NE(gm, nullptr);
    // One write is expected even where the store already holds the same value.
    EXPECT_EQ(recorder.Writes(GameManager::LANGUAGE), 1);
    EXPECT_EQ(platform.prefs.GetString(GameManager::LANGUAGE), c.keptInStore);
    EXPECT_EQ(GameManager::gameLang, c.gameLang);
    EXPECT_TRUE(capture.Contains(std::string("gameLang = ") + c.gameLang));
    // Falling back to English from an unsupported language is normal and must not be reported as a
    // problem.
    EXPECT_TRUE(LinesAt(capture, LogLevel::Warning).empty());

    const std::map<int, std::string> expected = ShippedTexts(c.gameLang);
    ASSERT_FALSE(expected.empty());
    for (const Messages::Entry& e : Messages::All()) {
        // Every id the game knows must be in the shipped document; the assertion also keeps at()
        // below from throwing.
        ASSERT_TRUE(expected.count(e.id)) << e.name;
        EXPECT_EQ(gm->GetI18NString(e.id), expected.at(e.id)) << e.name;
    }
    if (std::string(c.gameLang) != "en") {
        // The comparison above would also pass if the translated document were a copy of the
        // English one; this line rules that out for one text.
        EXPECT_NE(gm->GetI18NString(Messages::SETTINGS), ShippedTexts("en").at(Messages::SETTINGS));
    }

    // The next start writes it again, from the store this time.
    recorder.Clear();
    // None of the cases expects "ru", so it would show up below if the second start asked the
    // system again instead of the store.
    platform.services.systemLanguage = "ru";
    platform.Relaunch();
    gm = Launch(platform);
    EXPECT_EQ(recorder.Writes(GameManager::LANGUAGE), 1);
    EXPECT_EQ(platform.prefs.GetString(GameManager::LANGUAGE), c.keptInStore);
    EXPECT_EQ(GameManager::gameLang, c.gameLang);
}

// "ja" has no texts, so "en" is both used and stored. "xx" is used as "en" too but is left alone
// in the store, and a stored "de" wins over the system's "pt".
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(LanguageCase{"SystemPortuguese", "pt", std::nullopt, "pt", "pt"},
                      LanguageCase{"SystemUnsupported", "ja", std::nullopt, "en", "en"},
                      LanguageCase{"StoredUnsupported", "pt", "xx", "xx", "en"},
                      LanguageCase{"StoredGerman", "pt", "de", "de", "de"}),
    [](const auto& c) { return c.param.name; });

// Message documents of the tests' own, under a scratch resources folder.
std::string Texts(const std::string& prefix, int skipId = -1, int repeatId = -1) {
    // Writes one string element per known message, with a text such as "PT ENDLESS". The default
    // -1 for both ids means that nothing is skipped or repeated.
    std::string out = "  <messages>\n";
    for (const Messages::Entry& e : Messages::All()) {
        if (e.id == skipId) continue;
        const std::string id = std::to_string(e.id);
        out += "    <string id=\"" + id + "\" text=\"" + prefix + " " + std::string(e.name) + "\"/>\n";
        // The repeat comes right after the original with another text, so keeping the last one
        // instead of the first would be noticed.
        if (e.id == repeatId) out += "    <string id=\"" + id + "\" text=\"repeated\"/>\n";
    }
    return out + "  </messages>\n";
}

std::string Document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<resources>\n" + body + "</resources>\n";
}

// A document without a value is not written to the folder at all, which is how the missing files
// are made.
struct DocumentCase {
    const char* name;
    const char* system;
    std::optional<std::string> english;
    std::optional<std::string> portuguese;
    // Expected text of each id: the prefix and the constant's name, unless listed apart.
    const char* prefix;  // empty: the constant's name alone
    std::map<int, std::string> apart;
    int warnings;
};

class MessageDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(MessageDocuments, EveryIdReadsAsSomethingWithOneWarningPerProblem) {
    const DocumentCase& c = GetParam();
    test_support::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // The files have to exist before the launch, which loads the texts.
    if (c.english) dir.Write("locale/en/i18n_en", *c.english);
    if (c.portuguese) dir.Write("locale/pt/i18n_pt", *c.portuguese);
    test_support::TestPlatform platform(dir.path());
    platform.services.systemLanguage = c.system;
    platform::ScopedLogCapture capture;

    GameManager* gm = Launch(platform);

    ASSERT_NE(gm, nullptr);
    for (const Messages::Entry& e : Messages::All()) {
        // A text listed apart wins, then the prefix and the name joined by a space, then the bare
        // name.
        auto apart = c.apart.find(e.id);
        const std::string expected = apart != c.apart.end() ? apart->second
                                     : *c.prefix         ? std::string(c.prefix) + " " + std::string(e.name)
                                                         : std::string(e.name);
        EXPECT_EQ(gm->GetI18NString(e.id), expected) << e.name;
    }
    const std::vector<std::string> warnings = LinesAt(capture, LogLevel::Warning);
    // The total is checked, so a document that is lost as a whole must give a single warning and
    // not one per id.
    EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings) << ::testing::PrintToString(warnings);
    EXPECT_TRUE(LinesAt(capture, LogLevel::Error).empty());
}

// Fallback goes from the chosen language to English and then to the constant's name. Without
// ENDLESS in Portuguese the game shows "EN ENDLESS"; without TIME in English nothing is left but
// "TIME". A document that is missing, malformed or has no messages element is replaced as a whole.
// The first case repeats an id inside the second messages element and still expects no warning,
// since that element is not read.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageDocuments,
    ::testing::Values(
        DocumentCase{"OnlyTheFirstMessagesElementIsRead", "pt", Document(Texts("EN")),
                     Document(Texts("PT") + Texts("SECOND", -1, Messages::ENDLESS)), "PT", {}, 0},
        DocumentCase{"MissingDocument", "pt", Document(Texts("EN")), std::nullopt, "EN", {}, 1},
        DocumentCase{"BrokenXml", "pt", Document(Texts("EN")),
                     "<resources>\n  <messages>\n    <string id=\"1\" text=\"Opções\">\n  </messages>\n", "EN",
                     {}, 1},
        DocumentCase{"NoMessagesElement", "pt", Document(Texts("EN")), Document("  <strings/>\n"), "EN", {}, 1},
        DocumentCase{"MissingId", "pt", Document(Texts("EN")), Document(Texts("PT", Messages::ENDLESS)), "PT",
                     {{Messages::ENDLESS, "EN ENDLESS"}}, 1},
        DocumentCase{"RepeatedId", "pt", Document(Texts("EN")), Document(Texts("PT", -1, Messages::ENDLESS)),
                     "PT", {}, 1},
        DocumentCase{"MissingEnglishDocument", "en", std::nullopt, std::nullopt, "", {}, 1},
        DocumentCase{"MissingIdInEnglish", "en", Document(Texts("EN", Messages::TIME)), std::nullopt, "EN",
                     {{Messages::TIME, "TIME"}}, 1}),
    [](const auto& c) { return c.param.name; });

}  // namespace
