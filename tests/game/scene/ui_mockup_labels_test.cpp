// The screen mockups give each localized label its room: data-msg names the message, data-room
// the width in canvas pixels, data-lines how many lines it may wrap to. Every language's text of
// that message must fit there in Comfortaa at the label's size and weight, as the menus lay it out.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <map>
#include <string>

#include "engine/text/text_layout.h"
#include "engine/text/ui_fonts.h"
#include "tests/engine/text/ui_font_fixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = fs::path(TARVONIX_ASSETS_DIR);

// Message id -> (language -> text), from every locale document.
std::map<int, std::map<std::string, std::string>> Messages() {
    std::map<int, std::map<std::string, std::string>> messages;
    for (const auto& dir : fs::directory_iterator(kAssets / "locale")) {
        const std::string language = dir.path().filename().string();
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_file((dir.path() / ("i18n_" + language)).c_str())) << language;
        for (const pugi::xpath_node& n : doc.select_nodes("//string"))
            messages[n.node().attribute("id").as_int()][language] = n.node().attribute("text").as_string();
    }
    return messages;
}

bool Regular(const std::string& classes) {
    return classes.find("body") != std::string::npos || classes.find("small") != std::string::npos;
}

TEST(UiMockupLabels, EveryLanguageFitsTheRoomItsLabelIsGiven) {
    engine::UiFonts* fonts = engine::test::LoadedUiFonts();
    ASSERT_NE(fonts, nullptr);
    const auto messages = Messages();
    ASSERT_GE(messages.size(), 30u);
    engine::TextLayout measure;
    int labels = 0;
    for (const auto& file : fs::directory_iterator(kAssets.parent_path() / "docs" / "ui" / "mockups" / "src")) {
        if (file.path().extension() != ".svg") continue;
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(file.path().c_str())) << file.path();
        for (const pugi::xpath_node& n : doc.select_nodes("//*[local-name()='text'][@data-msg]")) {
            const pugi::xml_node text = n.node();
            const int id = text.attribute("data-msg").as_int();
            const float room = text.attribute("data-room").as_float();
            const int lines = std::max(1, text.attribute("data-lines").as_int());
            const float size = text.attribute("font-size").as_float();
            const std::string classes = text.attribute("class").as_string();
            SCOPED_TRACE(file.path().filename().string() + ": message " + std::to_string(id));
            ASSERT_GT(room, 0.0f) << "a label without its room";
            ASSERT_GT(size, 0.0f);
            ASSERT_TRUE(messages.count(id)) << "no such message";
            ++labels;
            // A cream label's outline stands 4 px out on each side.
            const float outline = classes.find("cream") != std::string::npos ? 4.0f : 0.0f;
            const engine::TextStyle style{.font = Regular(classes) ? fonts->regular.get() : fonts->bold.get(),
                                          .size = size};
            for (const auto& [language, value] : messages.at(id)) {
                const engine::TextLayoutResult r = measure.Measure(value, {style}, {{0.0f, 0.0f}, {room - 2 * outline, 0.0f}});
                EXPECT_TRUE(r.fits && r.lines <= lines && r.unknownCharacters == 0)
                    << language << " \"" << value << "\": " << r.lines << " lines, " << r.extent.x << " px wide in "
                    << room << " at " << size;
            }
        }
    }
    EXPECT_GE(labels, 30);
}

}  // namespace
