/*
 * Turns the art folder and the kit's manifest into named groups of SVG paths: one for the field,
 * one for the menus if the manifest names any pictures, and one for each backdrop. Directory
 * iteration has no fixed order, so the lists are sorted to give the same groups for the same
 * files. GamePictureGroups joins the other two functions' results and stops at the first source it
 * cannot use.
 */
#include "app/picture_groups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace app {

namespace fs = std::filesystem;

std::vector<std::string> FieldPicturePaths(const std::string& assetsDir) {
    const fs::path root = fs::path(assetsDir) / "art";
    std::vector<std::string> paths;
    std::error_code ec;
    // A missing folder or a failed step sets ec and ends the walk; the check after the loop then
    // drops the partial list, so the caller sees no pictures rather than some.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file() || it->path().extension() != ".svg") continue;
        // By the folder under art/, so the kit's own subfolders stay out of the field too.
        const fs::path relative = fs::relative(it->path(), root);
        // The first path component decides: "ui/buttons/a.svg" gives "ui" and is skipped. A file
        // directly under art/ gives its own name and is kept.
        const std::string folder = relative.begin()->string();
        if (folder == "backdrops" || folder == "icon" || folder == "ui" || folder == "skins") continue;
        paths.push_back("art/" + relative.generic_string());
    }
    if (ec) return {};
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<std::string> BackdropNames(const std::string& assetsDir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that cannot be opened gives an empty range, hence no names. "night.svg" yields
    // "night".
    for (const auto& e : fs::directory_iterator(fs::path(assetsDir) / "art" / "backdrops", ec))
        if (e.path().extension() == ".svg") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool GamePictureGroups(const std::string& assetsDir, std::vector<engine::PictureGroup>* groups, std::string* error) {
    groups->clear();
    std::vector<std::string> field = FieldPicturePaths(assetsDir);
    if (field.empty()) {
        *error = "No pictures were found under " + (fs::path(assetsDir) / "art").string() + ".";
        return false;
    }
    groups->push_back({"field", std::move(field)});

    const fs::path kitFile = fs::path(assetsDir) / "art" / "ui" / "kit.json";
    std::ifstream in(kitFile);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed or empty text gives a discarded value, which is not an object
    // and so fails the check below.
    const nlohmann::json kit = nlohmann::json::parse(text.str(), nullptr, false);
    // The order matters: operator[] on a const object requires the key to exist, so contains comes
    // first.
    if (!in || !kit.is_object() || !kit.contains("pictures") || !kit["pictures"].is_array()) {
        *error = "The menus' picture list " + kitFile.string() + " is missing or not readable.";
        return false;
    }
    engine::PictureGroup ui{"ui", {}};
    for (const nlohmann::json& p : kit["pictures"])
        if (p.is_object() && p.contains("file") && p["file"].is_string()) ui.paths.push_back(p["file"].get<std::string>());
    std::sort(ui.paths.begin(), ui.paths.end());
    // unique removes only adjacent repeats, so it relies on the sort above.
    ui.paths.erase(std::unique(ui.paths.begin(), ui.paths.end()), ui.paths.end());
    if (!ui.paths.empty()) groups->push_back(std::move(ui));

    for (const std::string& b : BackdropNames(assetsDir)) groups->push_back({"backdrop_" + b, {"art/backdrops/" + b + ".svg"}});
    return true;
}

}  // namespace app
