/*
 * Turns JSON screen layouts into checked specs, and the specs into scene objects. ReadUiLayout
 * parses a file and passes its elements in order to ReadElement, which stops at the first fault
 * with a message naming the file and the element. BuildUiLayout then makes one object per spec and
 * relies on those checks: parents come before children, names are unique, and pictures are known
 * to the rules. The built screen points back into the document, so the document must outlive it.
 * Labels that show a game message are filled later, when LocalizedText wakes.
 */
#include "game/scene/ui_layout.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/animation/animator.h"
#include "engine/core/json_document.h"
#include "engine/ui/widgets.h"
#include "game/foundation/game_manager.h"

namespace game {

namespace {

using Json = nlohmann::json;

// These limits bound what a file may ask for; going over one is an error that refuses the file,
// not a value cut down to fit.
constexpr std::size_t MAX_FILE_BYTES = 256 * 1024;
constexpr int MAX_NESTING = 8;
constexpr std::size_t MAX_ELEMENTS = 400;
constexpr std::size_t MAX_NAME = 64;
constexpr std::size_t MAX_STRING = 512;
constexpr double MAX_EXTENT = 8000.0;  // canvas units, either way
constexpr double LEAST_TEXT = 28.0;    // the art's smallest readable size on the 1080 × 1920 canvas
constexpr double MAX_TEXT = 300.0;

// Layouts and the screen list both come through here, so they share the same size and nesting
// limits.
bool ParseDocument(std::string_view text, Json& out, std::string& why) {
    return engine::ReadJsonObject(text, MAX_FILE_BYTES, MAX_NESTING, out, why);
}

// A stream prints 28.0 as "28", where std::to_string would give "28.000000" in the messages.
std::string Num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// ASCII ranges are spelled out so that the locale has no say. Dots and slashes are refused, which
// lets a screen's name be put straight into a file path.
bool PlainName(std::string_view s) {
    if (s.empty() || s.size() > MAX_NAME) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A field name: plain words joined by dots ("settings.soundButton").
bool FieldName(std::string_view s) {
    if (s.empty() || s.size() > MAX_NAME) return false;
    std::size_t start = 0;
    // "settings.soundButton" takes two passes: the dot at 8 ends "settings", then the word from 9
    // on has no dot and ends the loop. "a..b" and "a." fail because an empty word is not a plain
    // name.
    for (;;) {
        const std::size_t dot = s.find('.', start);
        if (!PlainName(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) return false;
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

// An operation: a plain name, a component's ("Settings.SetSound"), or one with its argument
// ("PauseGame(true)").
bool OperationName(std::string_view s) {
    // Looks at the characters alone; whether the operation exists is asked of the rules in
    // ReadButton.
    if (s.empty() || s.size() > MAX_NAME) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '(' || c == ')';
    });
}

// -1 marks a character that is not a hex digit; ParseColor tests for it before using the value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool ParseColor(const std::string& s, glm::vec4& out) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    // Alpha starts at 1 and keeps that value when just six digits are given.
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    // The length check leaves six or eight digits, so i + 1 is within the string. In "#3b2a3f73"
    // the last pair is 7 × 16 + 3 = 115, an alpha of about 0.45.
    for (std::size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        channels[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// Checks one element's values, naming it in each complaint.
class ElementReader {
public:
    // Keeps references to the element and to the message, so both must outlive the reader. The
    // checks share one convention: true means go on, false means a complaint was written, and an
    // absent key is true with the output untouched. Callers therefore set the default before they
    // call.
    ElementReader(const Json& j, std::string where, std::string& why) : j_(j), where_(std::move(where)), why_(why) {}

    // Keeps the first complaint, since later ones may just follow from it. It returns false so
    // that a check can report and leave in one statement.
    bool Fail(const std::string& what) {
        if (why_.empty()) why_ = where_ + ": " + what;
        return false;
    }
    // Refusing unknown keys makes a misspelled one an error instead of a default nobody notices.
    // For a nested object the message reads "'text' has an unknown key 'colour'".
    bool Keys(std::initializer_list<std::string_view> allowed, const Json& object, std::string_view inside = {}) {
        for (const auto& [key, value] : object.items()) {
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                return Fail((inside.empty() ? "" : "'" + std::string(inside) + "' has ") + "an unknown key '" + key +
                            "'");
        }
        return true;
    }
    // The limit counts bytes, so a letter outside ASCII takes more than one. out is assigned
    // before the last checks and can hold the refused string after a failure.
    bool String(const Json& object, const char* key, std::string& out, std::size_t limit = MAX_STRING) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_string()) return Fail("'" + std::string(key) + "' is not a string");
        out = v.get<std::string>();
        if (out.size() > limit) return Fail("'" + std::string(key) + "' is longer than " + std::to_string(limit) + " bytes");
        // Without the cast, bytes from 0x80 up could be negative where char is signed, and UTF-8
        // text would count as control characters. A line break is allowed; a tab is not.
        if (std::any_of(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }))
            return Fail("'" + std::string(key) + "' holds a control character");
        return true;
    }
    bool Number(const Json& object, const char* key, double& out, double lo, double hi) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_number()) return Fail("'" + std::string(key) + "' is not a number");
        const double d = v.get<double>();
        // NaN is neither below lo nor above hi, so the range test alone would let it through. Both
        // bounds are allowed values.
        if (!std::isfinite(d) || d < lo || d > hi)
            return Fail("'" + std::string(key) + "' is " + Num(d) + ", outside " + Num(lo) + " to " + Num(hi));
        out = d;
        return true;
    }
    bool Bool(const Json& object, const char* key, bool& out) {
        if (!object.contains(key)) return true;
        if (!object[key].is_boolean()) return Fail("'" + std::string(key) + "' is not true or false");
        out = object[key].get<bool>();
        return true;
    }
    bool Numbers(const Json& object, const char* key, float* out, std::size_t n, double lo, double hi) {
        if (!object.contains(key)) return true;
        const Json& v = object[key];
        if (!v.is_array() || v.size() != n) return Fail("'" + std::string(key) + "' is not " + std::to_string(n) + " numbers");
        // Values are written as they are checked, so a failure part way leaves the earlier ones
        // changed; callers drop the element then.
        for (std::size_t i = 0; i < n; ++i) {
            if (!v[i].is_number()) return Fail("'" + std::string(key) + "' is not " + std::to_string(n) + " numbers");
            const double d = v[i].get<double>();
            if (!std::isfinite(d) || d < lo || d > hi)
                return Fail("'" + std::string(key) + "' holds " + Num(d) + ", outside " + Num(lo) + " to " + Num(hi));
            out[i] = static_cast<float>(d);
        }
        return true;
    }
    // had is set but not cleared here, and it tells a colour that was written out from the default
    // one. The 16-byte limit covers both colour forms, so a slightly wrong colour is quoted in the
    // message.
    bool Color(const Json& object, const char* key, glm::vec4& out, bool* had = nullptr) {
        std::string s;
        if (!object.contains(key)) return true;
        if (!String(object, key, s, 16)) return false;
        if (!ParseColor(s, out)) return Fail("'" + std::string(key) + "' is " + s + ", not a colour such as #3b2a3f or #3b2a3f73");
        if (had) *had = true;
        return true;
    }

private:
    const Json& j_;
    std::string where_;
    std::string& why_;
};

bool ReadText(ElementReader& r, const Json& t, const UiLayoutRules& rules, UiTextSpec& text) {
    if (!t.is_object()) return r.Fail("'text' is not an object");
    if (!r.Keys({"msg", "literal", "size", "min", "weight", "color", "outline", "outlineColor", "align"}, t, "text"))
        return false;
    if (t.contains("msg")) {
        const Json& m = t["msg"];
        // A single id becomes a list of one, so both spellings go through the same loop.
        std::vector<Json> ids = m.is_array() ? std::vector<Json>(m.begin(), m.end()) : std::vector<Json>{m};
        if (ids.empty() || ids.size() > 8) return r.Fail("'msg' is not one to eight message ids");
        for (const Json& id : ids) {
            if (!id.is_number_integer()) return r.Fail("'msg' is not a message id or a list of them");
            const int value = id.get<int>();
            // With no rule given, each id counts as unknown, so a forgotten callback refuses
            // messages instead of letting them pass. The picture and operation checks do the same.
            if (!rules.knownMessage || !rules.knownMessage(value))
                return r.Fail("'msg' names message " + std::to_string(value) + ", which the game does not have");
            text.messages.push_back(value);
        }
    }
    if (!r.String(t, "literal", text.literal)) return false;
    // The two tests are equal when both keys are there or neither is, which catches both mistakes
    // at once. An empty literal counts as given.
    if (t.contains("msg") == t.contains("literal")) return r.Fail("its text has either 'msg' or 'literal', not both or neither");
    // min starts at 0, below the 28 that a given value must reach, so 0 in the spec means none was
    // set.
    double size = text.size, min = 0.0, outline = 0.0;
    if (!r.Number(t, "size", size, LEAST_TEXT, MAX_TEXT)) return false;
    if (!r.Number(t, "min", min, LEAST_TEXT, MAX_TEXT)) return false;
    // Each value can be in range and the pair still wrong: size 40 with min 48 is refused here.
    if (t.contains("min") && min > size) return r.Fail("'min' " + Num(min) + " is above its size " + Num(size));
    if (!r.Number(t, "outline", outline, 0.0, 20.0)) return false;
    text.size = static_cast<float>(size);
    text.minSize = static_cast<float>(min);
    text.outline = static_cast<float>(outline);
    // These words stand when the keys are absent, so the tests below need no separate case for
    // that.
    std::string weight = "bold", align = "center";
    if (!r.String(t, "weight", weight, 16) || !r.String(t, "align", align, 16)) return false;
    if (weight != "bold" && weight != "regular") return r.Fail("'weight' is " + weight + ", not bold or regular");
    text.regular = weight == "regular";
    if (align == "left") text.align = TextAlign::Left;
    else if (align == "right") text.align = TextAlign::Right;
    else if (align == "center") text.align = TextAlign::Center;
    else return r.Fail("'align' is " + align + ", not left, center or right");
    // The colours come last; an absent one keeps the spec's own default and still counts as
    // success.
    return r.Color(t, "color", text.color) && r.Color(t, "outlineColor", text.outlineColor);
}

bool ReadButton(ElementReader& r, const Json& b, const UiLayoutRules& rules, UiButtonSpec& button) {
    if (!b.is_object()) return r.Fail("'button' is not an object");
    if (!r.Keys({"op", "once", "default", "pressed", "disabled"}, b, "button")) return false;
    if (!b.contains("op")) return r.Fail("its button calls no operation ('op')");
    if (!r.String(b, "op", button.op, MAX_NAME)) return false;
    // The spelling is tested first, so the rules are asked just about well-formed names.
    if (!OperationName(button.op) || !rules.knownOperation || !rules.knownOperation(button.op))
        return r.Fail("its button calls '" + button.op + "', which is not an operation of the game");
    if (!r.Bool(b, "once", button.once) || !r.Bool(b, "default", button.isDefault)) return false;
    for (auto [key, out] : {std::pair{"pressed", &button.pressed}, std::pair{"disabled", &button.disabled}}) {
        if (!r.String(b, key, *out, MAX_STRING)) return false;
        // An empty name means no look was given: BuildUiLayout then tries the button's image name
        // with a suffix.
        if (!out->empty() && (!rules.knownPicture || !rules.knownPicture(*out)))
            return r.Fail("its button's '" + std::string(key) + "' look is '" + *out + "', which is not a picture of the kit");
    }
    return true;
}

// before holds the names of the elements already read, which is how uniqueness and the parent's
// place are checked. The caller throws the spec away on false, so it may be half filled then.
bool ReadElement(const Json& e, int index, const UiLayoutRules& rules, const std::set<std::string>& before,
                 UiElementSpec& out, std::string& why, const std::string& path) {
    const std::string fallback = path + ": element " + std::to_string(index);
    if (!e.is_object()) {
        why = fallback + " is not an object";
        return false;
    }
    // The name is first read leniently so that complaints can show it; the strict test follows
    // once the reader exists.
    std::string name;
    if (e.contains("name") && e["name"].is_string()) name = e["name"].get<std::string>();
    // A name that is not plain is kept out of the prefix, and the element is then known by its
    // number, as in "element 3".
    ElementReader r(e, fallback + (PlainName(name) ? " ('" + name + "')" : ""), why);
    if (!r.Keys({"name", "parent", "field", "anchor", "anchors", "pivot", "pos", "size", "rotation", "scale", "image",
                 "color", "blocks", "group", "text", "button", "sprites", "values", "animator", "animatorOn", "tag", "active",
                 "scroll", "about"},
                e))
        return false;
    out.index = index;
    if (!PlainName(name)) return r.Fail("its 'name' is not a plain name of at most 64 letters, digits or _");
    if (before.count(name)) return r.Fail("its name is taken by an element above it");
    out.name = name;
    if (!r.String(e, "parent", out.parent, MAX_NAME)) return false;
    // A parent has to come earlier in the list. That rules out cycles and means the parent's
    // object exists when the child is built.
    if (!out.parent.empty() && !before.count(out.parent))
        return r.Fail("its parent '" + out.parent + "' is not an element above it");
    if (e.contains("field")) {
        const Json& f = e["field"];
        // One element may fill several fields; a lone name is treated as a list of one.
        std::vector<Json> fields = f.is_array() ? std::vector<Json>(f.begin(), f.end()) : std::vector<Json>{f};
        if (fields.empty() || fields.size() > 8) return r.Fail("'field' is not one to eight field names");
        for (const Json& one : fields) {
            if (!one.is_string() || !FieldName(one.get<std::string>()))
                return r.Fail("'field' holds something that is not a field's name");
            out.fields.push_back(one.get<std::string>());
        }
    }
    if (e.contains("anchor") && e.contains("anchors")) return r.Fail("it has both 'anchor' and 'anchors'");
    // With neither key the element is anchored to the parent's middle: minimum and maximum are
    // both (0.5, 0.5).
    float a[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    if (!r.Numbers(e, "anchor", a, 2, 0.0, 1.0)) return false;
    // A single anchor is a point: [0, 1] is copied into the maximum, giving minimum (0, 1) and
    // maximum (0, 1).
    if (e.contains("anchor")) a[2] = a[0], a[3] = a[1];
    if (!r.Numbers(e, "anchors", a, 4, 0.0, 1.0)) return false;
    // Equal values pass, since that is the point anchor.
    if (a[0] > a[2] || a[1] > a[3]) return r.Fail("its 'anchors' have a minimum above their maximum");
    out.anchorMin = {a[0], a[1]};
    out.anchorMax = {a[2], a[3]};
    float v[2] = {0.5f, 0.5f};
    if (!r.Numbers(e, "pivot", v, 2, 0.0, 1.0)) return false;
    out.pivot = {v[0], v[1]};
    // v is used for three keys in turn, and an absent key leaves it alone. Without this reset the
    // pivot would become the default position.
    v[0] = v[1] = 0.0f;
    if (!r.Numbers(e, "pos", v, 2, -MAX_EXTENT, MAX_EXTENT)) return false;
    out.position = {v[0], v[1]};
    // An element without a size is 100 × 100 units; negative sizes pass as well.
    v[0] = v[1] = 100.0f;
    if (!r.Numbers(e, "size", v, 2, -MAX_EXTENT, MAX_EXTENT)) return false;
    out.size = {v[0], v[1]};
    double rotation = 0.0, scale = 1.0;
    // The least scale is 0.01, so an element cannot be scaled to nothing or mirrored.
    if (!r.Number(e, "rotation", rotation, -360.0, 360.0) || !r.Number(e, "scale", scale, 0.01, 10.0)) return false;
    out.rotation = static_cast<float>(rotation);
    out.scale = static_cast<float>(scale);
    if (!r.String(e, "image", out.image, MAX_STRING)) return false;
    if (!out.image.empty() && (!rules.knownPicture || !rules.knownPicture(out.image)))
        return r.Fail("its 'image' is '" + out.image + "', which is neither a picture of the kit nor one under art/");
    // hasColor matters to the build: a colour without a picture still makes an Image.
    if (!r.Color(e, "color", out.color, &out.hasColor) || !r.Bool(e, "blocks", out.blocks) ||
        !r.Bool(e, "group", out.group))
        return false;
    if (e.contains("text")) {
        out.hasText = true;
        if (!ReadText(r, e["text"], rules, out.text)) return false;
    }
    if (e.contains("button")) {
        out.hasButton = true;
        if (!ReadButton(r, e["button"], rules, out.button)) return false;
        // The looks for pressed and disabled are named after the image, so a button without one
        // would have nothing to start from.
        if (out.image.empty()) return r.Fail("its button has no 'image' to show its looks");
    }
    if (e.contains("sprites")) {
        const Json& s = e["sprites"];
        if (!s.is_object() || s.size() > 8) return r.Fail("'sprites' is not an object of at most eight pictures");
        // JSON keeps its keys unique within the parsed object, so no picture overwrites another
        // here.
        for (const auto& [key, value] : s.items()) {
            if (!PlainName(key) || !value.is_string()) return r.Fail("'sprites' holds something that is not a picture by name");
            const std::string picture = value.get<std::string>();
            if (!rules.knownPicture || !rules.knownPicture(picture))
                return r.Fail("its sprite '" + key + "' is '" + picture + "', which is not a picture of the kit");
            out.sprites[key] = picture;
        }
    }
    if (e.contains("values")) {
        const Json& s = e["values"];
        if (!s.is_object() || s.size() > 8) return r.Fail("'values' is not an object of at most eight values");
        for (const auto& [key, value] : s.items()) {
            if (!PlainName(key)) return r.Fail("'values' holds a name that is not plain");
            // true becomes 1 and false 0, so users of the map deal with numbers alone. Any other
            // value must be finite and at most 1,000,000 either way.
            if (value.is_boolean()) out.values[key] = value.get<bool>() ? 1.0 : 0.0;
            else if (value.is_number() && std::isfinite(value.get<double>()) && std::abs(value.get<double>()) <= 1e6)
                out.values[key] = value.get<double>();
            else return r.Fail("its value '" + key + "' is not true, false or a number within a million");
        }
    }
    if (!r.String(e, "animator", out.animator, MAX_NAME)) return false;
    if (!out.animator.empty() && !PlainName(out.animator)) return r.Fail("its 'animator' is not a controller's plain name");
    if (!r.Bool(e, "animatorOn", out.animatorOn) || !r.Bool(e, "active", out.active)) return false;
    if (!r.String(e, "tag", out.tag, MAX_NAME)) return false;
    if (!out.tag.empty() && !PlainName(out.tag)) return r.Fail("its 'tag' is not a plain name");
    if (e.contains("scroll")) {
        const Json& s = e["scroll"];
        if (!s.is_object()) return r.Fail("'scroll' is not an object");
        if (!r.Keys({"content", "horizontal", "vertical"}, s, "scroll")) return false;
        // Only the content's name is read at this point. The content is a child and so comes later
        // in the list; ReadUiLayout looks for it once the elements are all read.
        out.hasScroll = true;
        if (!r.String(s, "content", out.scrollContent, MAX_NAME)) return false;
        if (out.scrollContent.empty()) return r.Fail("its scroll view names no 'content'");
        if (!r.Bool(s, "horizontal", out.scrollHorizontal) || !r.Bool(s, "vertical", out.scrollVertical)) return false;
    }
    // A note for people: it must be a string, but its text is not kept.
    if (e.contains("about") && !e["about"].is_string()) return r.Fail("'about' is not a string");
    return true;
}

}  // namespace

// Names are unique in a document that was read, so the first match is the one. The pointer goes
// into the elements vector and lasts until that changes.
const UiElementSpec* UiLayoutDoc::Find(std::string_view name) const {
    for (const UiElementSpec& e : elements)
        if (e.name == name) return &e;
    return nullptr;
}

bool ReadUiLayout(std::string_view path, std::string_view text, const UiLayoutRules& rules, UiLayoutDoc& out,
                  std::string* error) {
    // Clears what a reused document held. After a failure the path remains but the elements are
    // gone, so a half-read layout cannot be built.
    out = UiLayoutDoc{};
    out.path = std::string(path);
    std::string why;
    auto fail = [&](std::string message) {
        if (error) *error = std::move(message);
        out.elements.clear();
        return false;
    };
    Json doc;
    if (!ParseDocument(text, doc, why)) return fail(std::string(path) + ": " + why);
    // Checks the top level by hand, because ElementReader's messages name an element and there is
    // none yet.
    for (const auto& [key, value] : doc.items())
        if (key != "about" && key != "elements") return fail(std::string(path) + ": an unknown key '" + key + "'");
    if (!doc.contains("elements") || !doc["elements"].is_array()) return fail(std::string(path) + ": it has no 'elements' list");
    const Json& elements = doc["elements"];
    if (elements.empty()) return fail(std::string(path) + ": its 'elements' list is empty");
    if (elements.size() > MAX_ELEMENTS)
        return fail(std::string(path) + ": it has more than " + std::to_string(MAX_ELEMENTS) + " elements");
    std::set<std::string> names;
    int index = 0;
    for (const Json& e : elements) {
        UiElementSpec spec;
        // The index is raised first, so messages count from 1. why already begins with the path
        // and is passed on as it is.
        if (!ReadElement(e, ++index, rules, names, spec, why, std::string(path))) return fail(why);
        // Added after the element was read, so an element cannot name itself as its parent.
        names.insert(spec.name);
        out.elements.push_back(std::move(spec));
    }
    // A scroll view's content is below it.
    for (const UiElementSpec& e : out.elements) {
        if (!e.hasScroll) continue;
        const UiElementSpec* content = out.Find(e.scrollContent);
        // The content must be a direct child; one a level further down is refused too.
        if (!content || content->parent != e.name)
            return fail(std::string(path) + ": element " + std::to_string(e.index) + " ('" + e.name +
                        "'): its scroll content '" + e.scrollContent + "' is not an element right under it");
    }
    return true;
}

// On success screens holds file paths in the order listed. On failure it is empty, even if earlier
// names were good.
bool ReadUiScreenList(std::string_view path, std::string_view text, std::vector<std::string>& screens,
                      std::string* error) {
    screens.clear();
    Json doc;
    std::string why;
    auto fail = [&](std::string message) {
        if (error) *error = std::string(path) + ": " + message;
        screens.clear();
        return false;
    };
    if (!ParseDocument(text, doc, why)) return fail(why);
    for (const auto& [key, value] : doc.items())
        if (key != "about" && key != "screens") return fail("an unknown key '" + key + "'");
    if (!doc.contains("screens") || !doc["screens"].is_array() || doc["screens"].empty() || doc["screens"].size() > 64)
        return fail("it has no 'screens' list of one to 64 layouts");
    for (const Json& s : doc["screens"]) {
        if (!s.is_string() || !PlainName(s.get<std::string>())) return fail("a screen is not a layout's plain name");
        // The name "menu" becomes "ui/menu.json".
        const std::string file = "ui/" + s.get<std::string>() + ".json";
        if (std::find(screens.begin(), screens.end(), file) != screens.end())
            return fail("the screen '" + s.get<std::string>() + "' is listed twice");
        screens.push_back(file);
    }
    return true;
}

// BuildUiLayout also calls this while the list is still growing, when it finds just the elements
// made so far.
GameObject* UiBuiltScreen::Find(std::string_view name) const {
    for (const UiBuiltElement& e : elements)
        if (e.spec->name == name) return e.object;
    return nullptr;
}

void LocalizedText::Awake() {
    auto* text = gameObject().GetComponent<Text>();
    // The build noted the label's version. If it differs by now, something else has set the text,
    // and that text is kept. The game manager must exist when this runs, as its instance is used
    // without a test.
    if (text && text->version() == builtVersion) text->SetText(GameManager::Instance()->GetI18NString(message));
}

// Expects a document that ReadUiLayout accepted. The sprite and controller functions and the fonts
// in the context are used without a null test.
UiBuiltScreen BuildUiLayout(Scene& scene, Transform* root, const UiLayoutDoc& doc, const UiBuildContext& context) {
    UiBuiltScreen screen;
    screen.doc = &doc;
    screen.elements.reserve(doc.elements.size());
    for (const UiElementSpec& e : doc.elements) {
        Transform* parent = root;
        // An element without a parent goes under root, which is why it is the starting value.
        if (!e.parent.empty())
            if (GameObject* p = screen.Find(e.parent)) parent = &p->transform();
        GameObject& o = scene.CreateObject(e.name, parent);
        auto& rect = o.AddComponent<RectTransform>();
        rect.anchorMin = e.anchorMin;
        rect.anchorMax = e.anchorMax;
        rect.pivot = e.pivot;
        rect.anchoredPosition = e.position;
        rect.sizeDelta = e.size;
        // Degrees about the z axis, turned into a quaternion; 0 leaves the transform as it was
        // created.
        if (e.rotation != 0.0f)
            o.transform().localRotation = glm::angleAxis(glm::radians(e.rotation), glm::vec3(0.0f, 0.0f, 1.0f));
        if (e.scale != 1.0f) o.transform().localScale = glm::vec3(e.scale);
        if (!e.tag.empty()) o.SetTag(e.tag);
        if (e.group) o.AddComponent<CanvasGroup>();
        // Any of the three needs an Image: a colour alone gives a plain rectangle, and 'blocks'
        // alone needs the component because raycastTarget is set on it.
        if (!e.image.empty() || e.hasColor || e.blocks) {
            auto& image = o.AddComponent<Image>();
            image.sprite = e.image.empty() ? nullptr : context.sprite(e.image);
            if (e.hasColor) image.color = e.color;
            image.raycastTarget = e.blocks;
            // A sprite with a border is drawn sliced, so its corners keep their size when the
            // element is stretched.
            if (image.sprite && image.sprite->border != glm::vec4(0.0f)) image.type = ImageType::Sliced;
        }
        if (e.hasText) {
            auto& label = o.AddComponent<Text>();
            // The font size is a whole number: 42.5 becomes 43.
            label.fontSize = static_cast<int>(std::lround(e.text.size));
            label.minFontSize = e.text.minSize;
            label.alignment = e.text.align;
            label.color = e.text.color;
            label.outlineWidth = e.text.outline;
            label.outlineColor = e.text.outlineColor;
            label.font = e.text.regular ? context.regular : context.bold;
            if (!e.text.literal.empty()) {
                std::string literal = e.text.literal;
                // The 9 is the length of "{version}". Just the first one in the text is replaced.
                if (const std::size_t at = literal.find("{version}"); at != std::string::npos)
                    literal.replace(at, 9, TARVONIX_VERSION);
                label.SetText(literal);
            } else if (!e.text.messages.empty()) {
                auto& localized = o.AddComponent<LocalizedText>();
                // The label starts with the first message; the others stay in the spec.
                localized.message = e.text.messages.front();
                // Taken after the label's properties are set, so that this setup is not mistaken
                // for a change of text.
                localized.builtVersion = label.version();
            }
        }
        if (e.hasButton) {
            // The operation is not bound here; its name stays in the spec that the built element
            // points to.
            auto& button = o.AddComponent<Button>();
            button.oneTapPerShowing = e.button.once;
            button.isDefault = e.button.isDefault;
            // The kit draws each look whole: no tint on top.
            auto look = [&](const std::string& given, const char* suffix) -> const Sprite* {
                if (!given.empty()) return context.sprite(given);
                // An image "play" with no pressed look given tries "play_pressed". A null result
                // leaves the button's own look untouched.
                return context.sprite(e.image + suffix);
            };
            if (const Sprite* pressed = look(e.button.pressed, "_pressed")) button.pressedLook = {pressed, glm::vec4(1.0f)};
            if (const Sprite* disabled = look(e.button.disabled, "_disabled"))
                button.disabledLook = {disabled, glm::vec4(1.0f)};
        }
        if (e.hasScroll) {
            auto& scroll = o.AddComponent<ScrollRect>();
            scroll.horizontal = e.scrollHorizontal;
            scroll.vertical = e.scrollVertical;
        }
        if (!e.animator.empty()) {
            auto& animator = o.AddComponent<Animator>();
            animator.controller = context.controller(e.animator);
            // A controller can be attached but switched off, to be started by other code.
            animator.SetEnabled(e.animatorOn);
        }
        // An inactive element is still built in full and listed, so Find and the scroll pass below
        // can reach it.
        if (!e.active) o.SetActive(false);
        // Points at the spec inside doc, so doc must not be changed or freed while the screen is
        // in use.
        screen.elements.push_back({&e, &o});
    }
    // Scroll views take their content once it is made.
    for (const UiBuiltElement& b : screen.elements) {
        // A second pass is needed because the content is a child of the scroll view and did not
        // exist when the view was made.
        if (!b.spec->hasScroll) continue;
        if (GameObject* content = screen.Find(b.spec->scrollContent))
            b.object->GetComponent<ScrollRect>()->content = content->GetComponent<RectTransform>();
    }
    return screen;
}

}  // namespace game
