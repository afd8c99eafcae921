// The layout files against the texts and the real font: every label's every message, in every
// language of the locale documents, fits the label's box as the renderer lays it out (shrinking
// to the label's least size at most); and a field the game needs that no element fills is a
// failure of the scene naming it.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/text/text_layout.h"
#include "engine/text/ui_fonts.h"
#include "game/menus/score_card.h"
#include "game/scene/game_scene.h"
#include "game/services/messages.h"
#include "game/scene/ui_layout.h"
#include "tests/engine/text/ui_font_fixture.h"
#include "tests/support/test_platform.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TARVONIX_ASSETS_DIR);

// Opens in binary so the bytes come back as stored on every platform. A file that can't be opened
// gives an empty string rather than an error, so it is the caller's parse or emptiness check that
// reports it.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Message id -> (language -> text), from every locale document.
std::map<int, std::map<std::string, std::string>> LocaleTexts() {
    // Keyed by id first, so the size of an inner map is the number of languages that have that
    // message; the fit test compares it with 13 to find a missing translation. A second entry with
    // the same id in one language replaces the first.
    std::map<int, std::map<std::string, std::string>> messages;
    for (const auto& dir : fs::directory_iterator(kAssets / "locale")) {
        const std::string language = dir.path().filename().string();
        pugi::xml_document doc;
        // Each directory under locale is named for its language, and that name also ends the
        // document's file name: a directory "xx" must hold "i18n_xx". A document that fails to
        // load is reported here and adds no texts, so its language is then missing from the counts
        // too.
        EXPECT_TRUE(doc.load_file((dir.path() / ("i18n_" + language)).c_str())) << language;
        for (const pugi::xpath_node& n : doc.select_nodes("//string"))
            messages[n.node().attribute("id").as_int()][language] = n.node().attribute("text").as_string();
    }
    return messages;
}

// Every screen's layout, read as the scene reads it (names checked by the scene's own tests).
std::vector<game::UiLayoutDoc> Layouts() {
    std::vector<std::string> screens;
    std::string error;
    EXPECT_TRUE(game::ReadUiScreenList("ui/screens.json", ReadAll(kAssets / "ui" / "screens.json"), screens, &error))
        << error;
    // Accepts every picture, operation and message name, so reading fails here only for reasons
    // other than an unknown name, and no scene or asset registry has to be built.
    const game::UiLayoutRules anything{.knownPicture = [](std::string_view) { return true; },
                                       .knownOperation = [](std::string_view) { return true; },
                                       .knownMessage = [](int) { return true; }};
    std::vector<game::UiLayoutDoc> docs;
    for (const std::string& path : screens) {
        game::UiLayoutDoc doc;
        // A layout that can't be read is reported but doesn't stop the loop; the remaining screens
        // are still read and returned.
        EXPECT_TRUE(game::ReadUiLayout(path, ReadAll(kAssets / path), anything, doc, &error)) << error;
        docs.push_back(std::move(doc));
    }
    return docs;
}

TEST(UiLayoutFit, EveryLabelFitsItsBoxInEveryLanguage) {
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    const auto texts = LocaleTexts();
    // Message 1 stands for the whole set: its count shows that all the languages were loaded
    // before any label is measured.
    ASSERT_EQ(texts.at(1).size(), 13u) << "thirteen languages";
    const std::vector<game::UiLayoutDoc> docs = Layouts();
    ASSERT_GE(docs.size(), 12u);
    engine::TextLayout measure;
    int measured = 0;
    for (const game::UiLayoutDoc& doc : docs) {
        for (const game::UiElementSpec& e : doc.elements) {
            if (!e.hasText) continue;
            SCOPED_TRACE(doc.path + ": " + e.name);
            // A label's box is its own size: a label stretched by its anchors would take its
            // parent's, which this test does not follow.
            ASSERT_EQ(e.anchorMin, e.anchorMax) << "a label with stretching anchors";
            ASSERT_GT(e.size.x, 0.0f);
            ASSERT_GT(e.size.y, 0.0f);
            // Takes font, sizes, alignment and outline from the element's own spec, since each of
            // them can change how much room the text needs. minSize is the floor for shrinking: a
            // text that needs to go below it doesn't fit.
            const engine::TextStyle style{.font = e.text.regular ? fonts->regular.get() : fonts->bold.get(),
                                          .size = e.text.size,
                                          .minSize = e.text.minSize,
                                          .align = e.text.align,
                                          .verticalAlign = engine::TextVerticalAlign::Middle,
                                          .outline = e.text.outline};
            const engine::TextRect box{{0.0f, 0.0f}, e.size};
            auto check = [&](const std::string& what, const std::string& value) {
                const engine::TextLayoutResult r = measure.Measure(value, style, box);
                ++measured;
                // Fitting alone isn't enough: a text also fails if the font lacks one of its
                // characters or if part of it was cut off.
                EXPECT_TRUE(r.fits && r.unknownCharacters == 0 && !r.truncated)
                    << what << " \"" << value << "\": " << r.lines << " lines, " << r.extent.x << " x " << r.extent.y
                    << " in " << e.size.x << " x " << e.size.y << " at " << r.size << " (least "
                    << e.text.minSize << ")";
            };
            if (!e.text.literal.empty()) check("literal", e.text.literal);
            // One label may show different messages at different times, so each of them is
            // measured in each language, in addition to any literal text.
            for (const int id : e.text.messages) {
                ASSERT_TRUE(texts.count(id)) << "message " << id;
                ASSERT_EQ(texts.at(id).size(), 13u) << "message " << id << " is not in every language";
                for (const auto& [language, value] : texts.at(id)) check(language + " " + std::to_string(id), value);
            }
        }
    }
    // Guards against passing on nothing: if the layouts stopped yielding labels or messages, the
    // loops above would run without a single failed check.
    EXPECT_GE(measured, 13 * 40);
}

// After a record the score card sets the last score's caption larger, across the card: the
// record's caption fits that box in every language too.
TEST(UiLayoutFit, TheRecordCaptionFitsTheRecordLook) {
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    const auto texts = LocaleTexts();
    // A default-built card supplies the record look's width and caption size, so the test follows
    // those values when they change.
    const game::ScoreCard card;
    for (const game::UiLayoutDoc& doc : Layouts()) {
        const game::UiElementSpec* caption = doc.Find("LastScoreCaption");
        if (!caption) continue;
        const engine::TextStyle style{.font = caption->text.regular ? fonts->regular.get() : fonts->bold.get(),
                                      .size = static_cast<float>(card.recordCaptionSize),
                                      .minSize = caption->text.minSize,
                                      .align = engine::TextAlign::Center,
                                      .verticalAlign = engine::TextVerticalAlign::Middle};
        // Between the record look's two stars.
        const game::UiElementSpec* star = doc.Find("RecordStarLeft");
        ASSERT_NE(star, nullptr);
        // Half the record width may reach at most to the star's inner edge, measured from the
        // centre. For example, a star at x = -300 that is 80 wide has its inner edge 260 from the
        // centre, so the record width may be at most 520.
        EXPECT_LE(card.recordWidth / 2.0f, std::abs(star->position.x) - star->size.x / 2.0f);
        // The box grows in height by the same ratio as the letters: a caption 40 high at size 30
        // gets a box 60 high at size 45. The width is the card's own record width, not the
        // caption's.
        const glm::vec2 box(card.recordWidth,
                            caption->size.y * static_cast<float>(card.recordCaptionSize) / caption->text.size);
        engine::TextLayout measure;
        for (const auto& [language, value] : texts.at(game::Messages::NEW_REC)) {
            const engine::TextLayoutResult r = measure.Measure(value, style, {{0.0f, 0.0f}, box});
            EXPECT_TRUE(r.fits && r.unknownCharacters == 0) << language << " \"" << value << "\": " << r.extent.x
                                                            << " x " << r.extent.y << " in " << box.x << " x " << box.y;
        }
        // Only the first layout that has the caption is checked; reaching the end of the loop
        // means that none has it.
        return;
    }
    FAIL() << "no layout has the last score's caption";
}

TEST(UiLayoutDocs, TheControlsPageListsEveryButton) {
    const std::string controls = ReadAll(kAssets.parent_path() / "docs" / "controls.md");
    ASSERT_FALSE(controls.empty());
    int buttons = 0;
    for (const game::UiLayoutDoc& doc : Layouts())
        for (const game::UiElementSpec& e : doc.elements)
            if (e.hasButton) {
                ++buttons;
                // The backquotes are part of the search, so a button whose name is only the
                // beginning of a longer listed name doesn't count as listed.
                EXPECT_NE(controls.find("`" + e.name + "`"), std::string::npos) << doc.path << ": " << e.name;
            }
    EXPECT_GE(buttons, 36);
}

// A copy of the assets in which one element no longer fills its field.
class WithoutAField : public ::testing::TestWithParam<std::tuple<const char*, const char*, const char*>> {};

TEST_P(WithoutAField, TheSceneNamesTheFieldNoElementFills) {
    const auto [file, element, field] = GetParam();
    // Declared before the platform and the scene, so it is destroyed after them and the copied
    // assets outlive both.
    test_support::TempDir dir;
    fs::copy(kAssets, dir.path(), fs::copy_options::recursive);
    const fs::path path = fs::path(dir.path()) / "ui" / file;
    nlohmann::json layout = nlohmann::json::parse(ReadAll(path));
    bool found = false;
    for (auto& e : layout["elements"]) {
        if (e["name"] != element) continue;
        ASSERT_TRUE(e.contains("field"));
        // An element may fill one field, given as a string, or several, given as an array. From an
        // array only the tested field is removed, so the others stay filled and the element itself
        // stays in the layout.
        if (e["field"].is_array()) {
            auto& list = e["field"];
            for (auto it = list.begin(); it != list.end(); ++it)
                if (*it == field) {
                    // Erasing invalidates the iterator, so the loop has to stop right after it.
                    list.erase(it);
                    found = true;
                    break;
                }
        } else if (e["field"] == field) {
            e.erase("field");
            found = true;
        }
    }
    // Without this check, a parameter row that no longer matches the layouts would leave the copy
    // unchanged, and the missing failure below would look like a fault of the scene.
    ASSERT_TRUE(found) << file << " has no element " << element << " filling " << field;
    // The stream is a temporary that closes at the end of this statement, so the changed layout is
    // completely written before the scene reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << layout.dump(1);

    test_support::TestPlatform platform(dir.path());
    platform.prefs.SetInt("first_start", 0);
    // Building the scene is enough: its list of asset failures is read right afterwards, without
    // running a frame.
    game::GameScene built(platform.scene());
    const std::string expected =
        std::string("ui/screens.json: no element of the screens' layouts fills the field '") + field + "'";
    // The message has to match in full, including the field's name, but other failures may stand
    // beside it. If it is absent, the first failure found is printed as a hint.
    const auto& failures = built.assetFailures();
    EXPECT_NE(std::find(failures.begin(), failures.end(), expected), failures.end())
        << (failures.empty() ? std::string("no failures") : failures.front());
}

// Each row is a layout file, an element in it and the field that element fills; a renamed element
// or field has to be changed here as well.
INSTANTIATE_TEST_SUITE_P(Fields, WithoutAField,
                         ::testing::Values(std::make_tuple("settings.json", "SoundToggle", "settings.soundButton"),
                                           std::make_tuple("main_panel.json", "BestScoreText", "bestScoreText"),
                                           std::make_tuple("message_window.json", "MessageWindow", "messageWindow"),
                                           std::make_tuple("game_modes.json", "ModeTimeButton", "modeTime"),
                                           std::make_tuple("consent.json", "AgreeLabel", "agreeCaption"),
                                           std::make_tuple("hud.json", "PauseButton", "pauseButton")));

// The counterpart of the cases above: with the assets unchanged, the scene must report no failure
// at all, and each one it does report is listed separately.
TEST(UiLayoutFields, TheGamesOwnLayoutsFillEveryField) {
    test_support::TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    game::GameScene built(platform.scene());
    for (const std::string& f : built.assetFailures()) ADD_FAILURE() << f;
}

}  // namespace
