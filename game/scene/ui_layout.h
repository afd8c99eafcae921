// Screens as data: a layout file under assets/ui/ describes the UI objects of one screen (each
// element's name, parent, anchors, pivot, size, picture, text, font, colour, and what its button
// calls), read and checked here and built into the scene by the scene builder, which then wires
// the game's fields by the names the elements fill. The format is docs/ui.md.
#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/text_layout.h"
#include "game/foundation/common.h"

namespace engine {
class AnimatorController;
class Font;
struct Sprite;
}  // namespace engine

namespace game {

struct UiTextSpec {
    std::vector<int> messages;  // what it may show (message ids): the first is its text
    std::string literal;        // or this, as it stands ("{version}" becomes the game's version)
    float size = 48.0f;
    float minSize = 0.0f;  // shrinks to fit down to this; 0: never
    bool regular = false;  // Comfortaa Regular; else Bold
    glm::vec4 color{0.231f, 0.165f, 0.247f, 1.0f};  // Ink
    float outline = 0.0f;
    glm::vec4 outlineColor{0.231f, 0.165f, 0.247f, 1.0f};
    TextAlign align = TextAlign::Center;
};

struct UiButtonSpec {
    std::string op;       // the operation it calls (docs/ui.md lists them)
    bool once = false;    // takes one tap until it is shown again
    bool isDefault = false;  // Enter taps it
    std::string pressed;  // pictures of its looks; empty: the picture's "_pressed" ("_disabled") if the kit has one
    std::string disabled;
};

struct UiElementSpec {
    int index = 0;  // in its file, from 1
    std::string name;
    std::string parent;               // empty: the screen's root (the canvas)
    std::vector<std::string> fields;  // the fields it fills
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 position{0.0f};
    glm::vec2 size{100.0f};
    float rotation = 0.0f;  // degrees, about the pivot
    float scale = 1.0f;
    std::string image;  // a picture of the kit, or a picture's path under art/
    bool hasColor = false;
    glm::vec4 color{1.0f};
    bool blocks = false;  // the image takes presses (a window's dimmer)
    bool group = false;   // a CanvasGroup: its animator's alpha fades everything below it
    bool hasText = false;
    UiTextSpec text;
    bool hasButton = false;
    UiButtonSpec button;
    std::map<std::string, std::string> sprites;  // pictures a component takes by name
    std::map<std::string, double> values;         // numbers and switches a component takes by name
    std::string animator;  // a controller under animation/controllers/
    bool animatorOn = true;
    std::string tag;
    bool active = true;
    bool hasScroll = false;
    std::string scrollContent;  // an element below it
    bool scrollHorizontal = false, scrollVertical = true;
};

struct UiLayoutDoc {
    std::string path;  // under assets/, as it was read
    std::vector<UiElementSpec> elements;
    const UiElementSpec* Find(std::string_view name) const;
};

// What a layout may name, as the game has it.
struct UiLayoutRules {
    std::function<bool(std::string_view)> knownPicture;
    std::function<bool(std::string_view)> knownOperation;
    std::function<bool(int)> knownMessage;
};

// Reads one layout document; false with one sentence naming the file, the element and the
// problem in *error. Never throws.
bool ReadUiLayout(std::string_view path, std::string_view json, const UiLayoutRules& rules, UiLayoutDoc& out,
                  std::string* error);
// The list of screens, in drawing order (later screens draw over earlier ones): their layouts'
// paths under assets/.
bool ReadUiScreenList(std::string_view path, std::string_view json, std::vector<std::string>& screens,
                      std::string* error);

// One element as the scene has it.
struct UiBuiltElement {
    const UiElementSpec* spec = nullptr;
    GameObject* object = nullptr;
};

// A screen built into the scene.
struct UiBuiltScreen {
    const UiLayoutDoc* doc = nullptr;
    std::vector<UiBuiltElement> elements;
    GameObject* Find(std::string_view name) const;
};

struct UiBuildContext {
    std::function<const Sprite*(std::string_view picture)> sprite;
    std::function<const AnimatorController*(std::string_view name)> controller;
    Font* regular = nullptr;  // null: the renderer's face
    Font* bold = nullptr;
};

// Builds the elements under `root` in file order (objects made here start as the file says; the
// caller's construction block wakes them). Texts from messages are filled when the game's texts
// are loaded (the LocalizedText on them); literals at once.
UiBuiltScreen BuildUiLayout(Scene& scene, Transform* root, const UiLayoutDoc& doc, const UiBuildContext& context);

// A label whose text is one message of the game's, filled when it wakes, unless the game gave
// it a text of its own before (a window woken by its first opening keeps the question it was
// given).
class LocalizedText : public Component {
public:
    int message = 0;
    unsigned builtVersion = 0;  // the text's version when the label was built
    void Awake() override;
};

}  // namespace game
