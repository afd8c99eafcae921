/*
 * Turns the layout files into live objects under one canvas and keeps the table that leads from a
 * field's name to the object filling it. BuildUiScreens reads the screen list, then reads, checks
 * and builds each layout in turn, entering its elements' fields in the UiFieldMap. Lookups and
 * BindUiOperations work on that result, so they come after it. Problems become lines in a shared
 * failure list and the work goes on where it can, so one run can report many of them.
 */
#include "game/scene/ui_screens.h"

#include "engine/ui/widgets.h"
#include "platform/files/files.h"

namespace game {

namespace {
constexpr std::string_view SCREEN_LIST = "ui/screens.json";
}  // namespace

// The first element to fill a field keeps it; a later one only adds a failure line naming both.
// Entries need a non-null spec and doc, since the messages here and in Fail read them.
void UiFieldMap::Add(const std::string& field, const Entry& entry) {
    if (const auto it = entries_.find(field); it != entries_.end()) {
        failures_->push_back(entry.doc->path + ": element " + std::to_string(entry.spec->index) + " ('" +
                             entry.spec->name + "') fills the field '" + field + "', which '" + it->second.spec->name +
                             "' of " + it->second.doc->path + " already fills");
        return;
    }
    entries_.emplace(field, entry);
}

const UiFieldMap::Entry* UiFieldMap::Find(std::string_view field) const {
    const auto it = entries_.find(field);
    return it == entries_.end() ? nullptr : &it->second;
}

GameObject* UiFieldMap::Object(std::string_view field) const {
    // Noted before the lookup, so repeats and fields nothing fills are listed too.
    requested_.emplace_back(field);
    if (const Entry* e = Find(field)) return e->object;
    if (const auto it = standIns_.find(field); it != standIns_.end()) return it->second.object;
    failures_->push_back("ui/screens.json: no element of the screens' layouts fills the field '" + std::string(field) +
                         "'");
    if (!standIn) return nullptr;
    GameObject& o = standIn(field);
    standIns_.emplace(std::string(field), Entry{&o, nullptr, nullptr});
    return &o;
}

void UiFieldMap::Fail(std::string_view field, const char* what) const {
    const Entry* e = Find(field);
    if (!e) return;  // a stand-in: already said
    failures_->push_back(e->doc->path + ": element " + std::to_string(e->spec->index) + " ('" + e->spec->name +
                         "') fills the field '" + std::string(field) + "' but has no " + what);
}

// The view points into the element's spec, so it lasts only as long as the layout document. An
// unfilled field gives an empty view with no failure line.
std::string_view UiFieldMap::Picture(std::string_view field, const std::string& name) const {
    const Entry* e = Find(field);
    if (!e) return {};
    const auto it = e->spec->sprites.find(name);
    if (it != e->spec->sprites.end()) return it->second;
    failures_->push_back(e->doc->path + ": element " + std::to_string(e->spec->index) + " ('" + e->spec->name +
                         "') fills the field '" + std::string(field) + "' but names no picture '" + name +
                         "' under 'sprites'");
    return {};
}

// Unlike Picture, a missing value is no failure: the fallback is returned silently.
double UiFieldMap::Value(std::string_view field, const std::string& name, double fallback) const {
    const Entry* e = Find(field);
    if (!e) return fallback;
    const auto it = e->spec->values.find(name);
    return it == e->spec->values.end() ? fallback : it->second;
}

void BuildUiScreens(Scene& scene, const UiScreenSources& sources, glm::vec2 referenceSize, UiScreens& out,
                    UiFieldMap& fields, std::vector<std::string>& failures) {
    GameObject& canvas = scene.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>().referenceResolution = referenceSize;
    // Set before anything is read, so the caller has a canvas even when the list fails.
    out.canvas = &canvas;

    std::vector<std::string> files;
    std::string error;
    // Null resources end up on the same path as an unreadable list, so the loop below can use the
    // pointer unchecked.
    const std::optional<std::string> list = sources.resources ? sources.resources->LoadText(SCREEN_LIST) : std::nullopt;
    if (!list) {
        failures.push_back(std::string(SCREEN_LIST) + ": the list of screens cannot be read");
        return;
    }
    if (!ReadUiScreenList(SCREEN_LIST, *list, files, &error)) {
        failures.push_back(error);
        return;
    }
    for (const std::string& file : files) {
        const std::optional<std::string> text = sources.resources->LoadText(file);
        if (!text) {
            failures.push_back(file + ": the layout cannot be read");
            continue;
        }
        // The elements built below point into this document, so it is filled in place in the
        // deque, where later additions don't move it.
        UiLayoutDoc& doc = out.docs.emplace_back();
        if (!ReadUiLayout(file, *text, sources.rules, doc, &error)) {
            failures.push_back(error);
            continue;
        }
        // Element names are the scene's object names, which scripts click: one of each.
        bool clash = false;
        // Runs before building, so a clashing layout leaves no objects behind. It doesn't stop at
        // the first match: two names shared with an earlier layout give two lines.
        for (const UiLayoutDoc& other : out.docs) {
            if (&other == &doc) continue;
            for (const UiElementSpec& e : doc.elements)
                if (other.Find(e.name)) {
                    failures.push_back(file + ": element " + std::to_string(e.index) + " ('" + e.name +
                                       "') has the name of an element of " + other.path);
                    clash = true;
                }
        }
        if (clash) continue;
        UiBuiltScreen& screen = out.screens.emplace_back(BuildUiLayout(scene, &canvas.transform(), doc, sources.context));
        for (const UiBuiltElement& e : screen.elements)
            for (const std::string& field : e.spec->fields) fields.Add(field, {e.object, e.spec, &doc});
    }
}

void BindUiOperations(const UiScreens& screens, const UiOperations& operations, std::vector<std::string>& failures) {
    for (const UiBuiltScreen& screen : screens.screens)
        for (const UiBuiltElement& e : screen.elements) {
            if (!e.spec->hasButton) continue;
            const auto op = operations.find(e.spec->button.op);
            // An unknown operation and a factory that returns an empty function both leave bound
            // empty and share the failure below; that button's onClick is left untouched.
            UiOperation bound = op == operations.end() ? UiOperation{} : op->second(*e.object);
            if (!bound) {
                failures.push_back(screen.doc->path + ": element " + std::to_string(e.spec->index) + " ('" +
                                   e.spec->name + "') calls '" + e.spec->button.op +
                                   "', which its object cannot run");
                continue;
            }
            // Relies on the builder having put a Button on every element whose spec has hasButton.
            e.object->GetComponent<Button>()->onClick = std::move(bound);
        }
}

}  // namespace game
