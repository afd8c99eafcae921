// The game's screens as the scene builds them: the list in assets/ui/screens.json, each screen's
// layout read and built under the one UI canvas, and the fields the elements fill, by name. The
// menu wiring takes the game's fields from here; a field no element fills is a line in the
// scene's asset failures, naming it.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/scene/ui_layout.h"

namespace platform {
class Resources;
}

namespace game {

// An operation a button calls, made for the button's object (a component's operation binds to
// the component on it).
using UiOperation = std::function<void()>;
using UiOperationFactory = std::function<UiOperation(GameObject& self)>;
using UiOperations = std::map<std::string, UiOperationFactory, std::less<>>;

class UiFieldMap {
public:
    struct Entry {
        GameObject* object = nullptr;
        const UiElementSpec* spec = nullptr;
        const UiLayoutDoc* doc = nullptr;
    };

    explicit UiFieldMap(std::vector<std::string>& failures) : failures_(&failures) {}

    // Makes the hidden object that stands for a field no element fills; without it such a field
    // is null.
    std::function<GameObject&(std::string_view field)> standIn;

    void Add(const std::string& field, const Entry& entry);
    // The object that fills the field; when none does, a failure line and the stand-in.
    GameObject* Object(std::string_view field) const;
    // Its component of type T; null (and a failure line naming `what`) when there is none.
    template <class T>
    T* Get(std::string_view field, const char* what) const {
        GameObject* o = Object(field);
        if (!o) return nullptr;
        if (T* c = o->GetComponent<T>()) return c;
        Fail(field, what);
        return nullptr;
    }
    // The field's element, or null; no failure.
    const Entry* Find(std::string_view field) const;
    // A picture its element names under "sprites"; null (and a failure line) when it names none.
    std::string_view Picture(std::string_view field, const std::string& name) const;
    // A value its element gives under "values", or `fallback`.
    double Value(std::string_view field, const std::string& name, double fallback) const;
    // Every field asked for, in order.
    const std::vector<std::string>& requested() const { return requested_; }
    const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }

private:
    void Fail(std::string_view field, const char* what) const;
    std::map<std::string, Entry, std::less<>> entries_;
    mutable std::map<std::string, Entry, std::less<>> standIns_;
    mutable std::vector<std::string> requested_;
    std::vector<std::string>* failures_;
};

struct UiScreenSources {
    platform::Resources* resources = nullptr;
    UiLayoutRules rules;
    UiBuildContext context;
};

struct UiScreens {
    GameObject* canvas = nullptr;
    std::deque<UiLayoutDoc> docs;  // stable: built elements point at their specs
    std::vector<UiBuiltScreen> screens;
};

// Reads every screen and builds it under a new canvas (made with the reference size given); a
// file that cannot be read or is wrong is one failure line and builds nothing.
void BuildUiScreens(Scene& scene, const UiScreenSources& sources, glm::vec2 referenceSize, UiScreens& out,
                    UiFieldMap& fields, std::vector<std::string>& failures);

// Binds every button of the screens to the operation its element names.
void BindUiOperations(const UiScreens& screens, const UiOperations& operations, std::vector<std::string>& failures);

}  // namespace game
