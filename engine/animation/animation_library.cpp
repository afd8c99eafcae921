/*
 * Turns JSON text into clips and controllers in two stages: free functions check and convert a
 * document, and the library class finds the file, calls them and caches the result. A request for
 * a controller reads its document, and each clip named by a state is fetched back through the same
 * library, so one request may load several files. The readers stop at the first fault and return
 * false with a sentence in `error`; helpers pass a `where` or `label` prefix down so that the
 * sentence says which track, key or state is meant. The library turns such a failure into an empty
 * object plus one entry in the failure list, and caches that too, so a broken file is tried once.
 */
#include "engine/animation/animation_library.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/json_document.h"
#include "engine/core/name_ids.h"
#include "platform/files/files.h"

namespace engine {

namespace {

using Json = nlohmann::json;

// Shortest text that reads back as the same float: what a designer wrote, in messages.
std::string Num(double v) {
    std::ostringstream s;
    s << static_cast<float>(v);
    return s.str();
}

std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// Clips and controllers both enter here, so one size bound and one nesting bound hold for either
// kind of document.
bool Parse(std::string_view text, Json& out, std::string& error) {
    return ReadJsonObject(text, MAX_ANIMATION_FILE_BYTES, MAX_ANIMATION_NESTING, out, error);
}

// Unknown keys are faults, so a misspelt one is never silently ignored.
bool OnlyKeys(const Json& object, std::initializer_list<std::string_view> allowed, const std::string& where,
              std::string& error) {
    // `where` is glued straight onto the message, so callers pass it with its trailing space. The
    // first unknown key ends the check.
    for (const auto& [key, value] : object.items()) {
        (void)value;
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
            error = where + "has an unknown key " + Quote(key);
            return false;
        }
    }
    return true;
}

// Integers pass as well as fractions. Infinities and NaN are refused, so the range checks and
// slope divisions further on work with finite values. `out` may already be overwritten when this
// returns false.
bool Number(const Json& v, double& out) {
    if (!v.is_number()) return false;
    out = v.get<double>();
    return std::isfinite(out);
}

// A name a designer types: printable ASCII without quotes or slashes, 1 to 64 characters.
bool PlainName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c > ' ' && c < 127 && c != '"' && c != '/' && c != '\\'; });
}

// A file name stem: lower case letters, digits and '_'.
bool FileName(std::string_view s) {
    if (s.empty() || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

// Object names below the animator, joined by '/'; "" is its own object.
bool ValidPath(std::string_view path) {
    if (path.empty()) return true;
    if (path.size() > 256) return false;
    std::size_t start = 0;
    // Takes one part per round. For "arm/hand" the slash at 3 gives "arm" and start 4, then no
    // slash is left and "hand" ends the walk. An empty part is refused, which rules out "/arm",
    // "arm//hand" and "arm/"; in the last, start equals the length and substr gives an empty view.
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (part.empty()) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

// A picture: a relative path under art/ to an SVG, which never climbs out.
bool ValidPicture(std::string_view path) {
    // Nine is the shortest possible fit: "art/" and ".svg" take four characters each and leave one
    // for the name. It also keeps the prefix and suffix from overlapping.
    if (path.size() < 9 || path.size() > 256) return false;
    if (path.substr(0, 4) != "art/" || path.substr(path.size() - 4) != ".svg") return false;
    if (path.find('\\') != path.npos || path.find("//") != path.npos) return false;
    // Looking for the dots with a slash on both sides catches them as whole folder names while
    // leaving a name such as "a..b.svg" alone. The required "art/" in front means a leading ".."
    // cannot slip past this test.
    return path.find("/../") == path.npos && path.find("/./") == path.npos;
}

// What a track of the document drives: the engine's properties, one per component of its value.
struct PropertyInfo {
    std::string_view name;
    std::vector<std::string_view> components;
    double min, max;
};

// The table is static, so the returned pointer stays good for the whole run. "scale" is one
// component that sets three axes with one number, while "position" and "color" expand to one
// component per number. The sprite row has no real range, because picture keys hold no numbers
// when ranges are checked.
const PropertyInfo* FindProperty(std::string_view name) {
    static const PropertyInfo kProperties[] = {
        {"position", {"localPosition.x", "localPosition.y", "localPosition.z"}, -1e5, 1e5},
        {"position.x", {"localPosition.x"}, -1e5, 1e5},
        {"position.y", {"localPosition.y"}, -1e5, 1e5},
        {"position.z", {"localPosition.z"}, -1e5, 1e5},
        {"rotation", {"localEulerAngles.z"}, -36000.0, 36000.0},
        {"scale", {"localScale"}, -1000.0, 1000.0},
        {"scale.x", {"localScale.x"}, -1000.0, 1000.0},
        {"scale.y", {"localScale.y"}, -1000.0, 1000.0},
        {"scale.z", {"localScale.z"}, -1000.0, 1000.0},
        {"color", {"color.r", "color.g", "color.b", "color.a"}, 0.0, 1.0},
        {"alpha", {"color.a"}, 0.0, 1.0},
        {"sprite", {"sprite"}, 0.0, 0.0},
    };
    for (const PropertyInfo& p : kProperties)
        if (p.name == name) return &p;
    return nullptr;
}

// The engine channels a property drives, for finding two tracks that drive the same thing.
std::vector<std::string_view> Channels(std::string_view component) {
    if (component == "localScale") return {"localScale.x", "localScale.y", "localScale.z"};
    return {component};
}

enum class Interpolation { Smooth, Linear, Ease, Step };

// One key as read, before it is divided into a curve per component. For a sprite track `value`
// stays empty until the picture has been looked up, and then holds its index in the clip's sprite
// list.
struct RawKey {
    double time = 0.0;
    std::vector<double> value;  // one per component
    std::string picture;        // sprite tracks
    bool tangents = false;
    double in = 0.0, out = 0.0;
};

// Slopes so that a curve through the keys looks as its interpolation says; explicit tangents win.
AnimationCurve Curve(const std::vector<RawKey>& keys, std::size_t component, Interpolation how) {
    AnimationCurve curve;
    const std::size_t n = keys.size();
    auto t = [&](std::size_t i) { return keys[i].time; };
    auto v = [&](std::size_t i) { return keys[i].value[component]; };
    for (std::size_t i = 0; i < n; ++i) {
        double in = 0.0, out = 0.0;
        switch (how) {
            case Interpolation::Step: in = out = AnimationCurve::STEPPED_TANGENT; break;
            case Interpolation::Ease: break;
            case Interpolation::Linear:
                // Each side takes the slope of its own segment, so a key may have a corner. With
                // keys (0, 0), (1, 10) and (3, 10) the middle one gets 10 on the way in and 0 on
                // the way out. The outer side of the first and last key stays 0.
                if (i > 0) in = (v(i) - v(i - 1)) / (t(i) - t(i - 1));
                if (i + 1 < n) out = (v(i + 1) - v(i)) / (t(i + 1) - t(i));
                break;
            case Interpolation::Smooth:
                // Through every key without passing it (monotone cubic, Fritsch-Butland): a key
                // between a rise and a fall, or beside a hold, is flat. Flat at the ends too, so a
                // loop that starts where it ends is smooth at the seam.
                if (i > 0 && i + 1 < n) {
                    const double h0 = t(i) - t(i - 1), h1 = t(i + 1) - t(i);
                    const double d0 = (v(i) - v(i - 1)) / h0, d1 = (v(i + 1) - v(i)) / h1;
                    // A product of 0 or less means the direction turns or one side is level, and
                    // the slope stays 0. The test also keeps zero out of the divisions below.
                    if (d0 * d1 > 0.0) {
                        // A weighted harmonic mean, which leans towards the gentler of the two
                        // slopes. With equal gaps of 1 and segment slopes 1 and 3, both weights
                        // are 3 and the result is 6 / (3 + 1) = 1.5, where a plain average would
                        // give 2.
                        const double w0 = 2.0 * h1 + h0, w1 = h1 + 2.0 * h0;
                        in = out = (w0 + w1) / (w0 / d0 + w1 / d1);
                    }
                }
                break;
        }
        // Applies key by key, so one track can mix automatic and explicit slopes. It comes after
        // the switch, so it replaces a stepped tangent as well.
        if (keys[i].tangents) {
            in = keys[i].in;
            out = keys[i].out;
        }
        // Times, values and slopes stay in double until this point, so the differences between
        // close keys are taken before precision is dropped.
        curve.AddKey({static_cast<float>(t(i)), static_cast<float>(v(i)), static_cast<float>(in),
                      static_cast<float>(out)});
    }
    return curve;
}

// Checks one track and appends its curves to `clip`. `where` must end in ": ", because the label
// below cuts two characters off it. `driven` is shared by all tracks of the clip and grows here.
// `lastTime` is set once the keys have passed. On failure `clip` may already have gained sprites,
// so the caller must not use it.
bool ReadTrack(const Json& track, const std::string& where, const SpriteLookup& sprites, AnimationClip& clip,
               std::set<std::pair<std::string, std::string>>& driven, double& lastTime, std::string& error) {
    if (!track.is_object()) {
        error = where + "is not an object";
        return false;
    }
    if (!OnlyKeys(track, {"path", "property", "keys", "curve"}, where, error)) return false;
    const auto property = track.find("property");
    if (property == track.end() || !property->is_string()) {
        error = where + "has no property";
        return false;
    }
    const std::string propertyName = property->get<std::string>();
    const PropertyInfo* info = FindProperty(propertyName);
    if (!info) {
        error = where + "drives an unknown property " + Quote(propertyName) +
                " (position, position.x, position.y, position.z, rotation, scale, scale.x, scale.y, scale.z, color, "
                "alpha or sprite)";
        return false;
    }
    std::string path;
    if (const auto p = track.find("path"); p != track.end()) {
        if (!p->is_string() || !ValidPath(p->get<std::string>())) {
            error = where + "has a path that is not object names joined by '/'";
            return false;
        }
        path = p->get<std::string>();
    }
    // Rewrites the prefix with the property and object now that they are known: "track 3: "
    // becomes "track 3 (alpha of 'arm'): ".
    const std::string label = where.substr(0, where.size() - 2) + " (" + propertyName +
                              (path.empty() ? "" : " of " + Quote(path)) + "): ";
    const bool picture = propertyName == "sprite";
    Interpolation how = picture ? Interpolation::Step : Interpolation::Smooth;
    if (const auto c = track.find("curve"); c != track.end()) {
        // A curve of another JSON type ends in the same refusal as an unknown name.
        const std::string name = c->is_string() ? c->get<std::string>() : "";
        if (name == "smooth") how = Interpolation::Smooth;
        else if (name == "linear") how = Interpolation::Linear;
        else if (name == "ease") how = Interpolation::Ease;
        else if (name == "step") how = Interpolation::Step;
        else {
            error = label + "its curve is not smooth, linear, ease or step";
            return false;
        }
        // Picture keys become list indices, and a blend from index 0 to 2 would show picture 1 on
        // the way.
        if (picture && how != Interpolation::Step) {
            error = label + "pictures only step from one to the next";
            return false;
        }
    }
    // Claims each channel for this object, and a failed insert means an earlier track has it.
    // "color" followed by "alpha" on one path clashes on color.a, whereas the same two on
    // different paths do not.
    for (std::string_view component : info->components)
        for (std::string_view channel : Channels(component))
            if (!driven.insert({path, std::string(channel)}).second) {
                error = label + "drives " + std::string(channel) + " of " + (path.empty() ? "its object" : Quote(path)) +
                        ", which another track drives already";
                return false;
            }

    const auto keysIt = track.find("keys");
    // An empty list is refused here because the end time below is read from the last key.
    if (keysIt == track.end() || !keysIt->is_array() || keysIt->empty()) {
        error = label + "has no keys";
        return false;
    }
    if (keysIt->size() > static_cast<std::size_t>(MAX_TRACK_KEYS)) {
        error = label + "has more than " + std::to_string(MAX_TRACK_KEYS) + " keys";
        return false;
    }
    const std::size_t arity = info->components.size();
    std::vector<RawKey> keys;
    keys.reserve(keysIt->size());
    for (std::size_t i = 0; i < keysIt->size(); ++i) {
        const Json& k = (*keysIt)[i];
        const std::string at = label + "key " + std::to_string(i + 1) + " ";
        // Four entries are let through for any property at this point; the branches below refuse
        // them where slopes have no meaning.
        if (!k.is_array() || (k.size() != 2 && k.size() != 4)) {
            error = at + "is not [time, value] or [time, value, in slope, out slope]";
            return false;
        }
        RawKey key;
        if (!Number(k[0], key.time) || key.time < 0.0 || key.time > MAX_CLIP_SECONDS) {
            error = at + "has a time that is not a number of seconds from 0 to " + Num(MAX_CLIP_SECONDS);
            return false;
        }
        // Equal times are refused too, since Curve would divide by zero. The message counts keys
        // from 1, so `i` is the number of the previous key: the third key is compared with "key
        // 2".
        if (!keys.empty() && !(key.time > keys.back().time)) {
            error = at + "at " + Num(key.time) + " s does not come after key " + std::to_string(i) + " at " +
                    Num(keys.back().time) + " s";
            return false;
        }
        // Just the spelling of the path is checked now. The lookup waits until all keys have been
        // read, so faults in the document are reported before missing pictures.
        if (picture) {
            if (k.size() != 2 || !k[1].is_string()) {
                error = at + "does not name a picture";
                return false;
            }
            key.picture = k[1].get<std::string>();
            if (!ValidPicture(key.picture)) {
                error = at + "names " + Quote(key.picture) + ", which is not an SVG path under art/";
                return false;
            }
        } else if (arity == 1) {
            double value = 0.0;
            if (!Number(k[1], value)) {
                error = at + "has a value that is not a number";
                return false;
            }
            key.value.push_back(value);
            // Explicit slopes come as a pair and belong to one number, which is why they are
            // accepted in this branch alone.
            if (k.size() == 4) {
                key.tangents = true;
                if (!Number(k[2], key.in) || !Number(k[3], key.out)) {
                    error = at + "has slopes that are not numbers";
                    return false;
                }
            }
        } else {
            // The count must match exactly: a colour key needs four numbers and has no default for
            // a missing alpha.
            if (k.size() != 2 || !k[1].is_array() || k[1].size() != arity) {
                error = at + "has a value that is not a list of " + std::to_string(arity) + " numbers";
                return false;
            }
            for (const Json& c : k[1]) {
                double value = 0.0;
                if (!Number(c, value)) {
                    error = at + "has a value that is not a list of " + std::to_string(arity) + " numbers";
                    return false;
                }
                key.value.push_back(value);
            }
        }
        // Runs over nothing for a picture key. Explicit slopes have no range of their own, so a
        // curve can still pass the limits between two keys.
        for (double value : key.value)
            if (value < info->min || value > info->max) {
                error = at + "has the value " + Num(value) + ", outside " + Num(info->min) + " to " + Num(info->max);
                return false;
            }
        keys.push_back(std::move(key));
    }
    // The times rise, so the last key is also the latest.
    lastTime = keys.back().time;

    if (picture) {
        for (RawKey& key : keys) {
            // An unset lookup counts as having no pictures, so a sprite track then fails instead
            // of calling an empty function.
            const Sprite* sprite = sprites ? sprites(key.picture) : nullptr;
            if (!sprite) {
                error = label + "the game has no picture " + Quote(key.picture);
                return false;
            }
            // Each picture is listed once per clip and its keys refer to it by index: pictures A,
            // B, A give a list of A, B and the values 0, 1, 0. A second sprite track continues the
            // same list, which is why the search covers what earlier tracks added.
            auto at = std::find(clip.sprites.begin(), clip.sprites.end(), sprite);
            if (at == clip.sprites.end()) at = clip.sprites.insert(clip.sprites.end(), sprite);
            key.value = {static_cast<double>(at - clip.sprites.begin())};
        }
        clip.AddTrack(path, "sprite", Curve(keys, 0, Interpolation::Step));
        return true;
    }
    // A grouped property ends as separate tracks with the same key times: "position" adds three,
    // each taking its own component from every key.
    for (std::size_t c = 0; c < arity; ++c) clip.AddTrack(path, info->components[c], Curve(keys, c, how));
    return true;
}

// Reads one state without knowing the others, so whether `next` exists is left to
// ReadAnimatorController. The clip is optional. Fields the document leaves out keep the defaults
// of `def`.
bool ReadState(const Json& state, const std::string& where, const ClipLookup& clips, AnimatorStateDef& def,
               std::string& error) {
    if (!state.is_object()) {
        error = where + "is not an object";
        return false;
    }
    if (!OnlyKeys(state, {"name", "clip", "speed", "next"}, where, error)) return false;
    const auto name = state.find("name");
    if (name == state.end() || !name->is_string() || !PlainName(name->get<std::string>())) {
        error = where + "has no name of 1 to 64 plain characters";
        return false;
    }
    def.name = name->get<std::string>();
    if (def.name == "any") {
        error = where + "is named 'any', which transitions use for every state";
        return false;
    }
    const std::string label = "state " + Quote(def.name) + " ";
    if (const auto clip = state.find("clip"); clip != state.end()) {
        if (!clip->is_string() || !FileName(clip->get<std::string>())) {
            error = label + "names a clip that is not a file name (a to z, 0 to 9 and _)";
            return false;
        }
        std::string why;
        // The lookup may load a file. AnimationLibrary's lookup answers with an empty clip when
        // that file is broken, so such a state is still accepted; the refusal below is for a
        // lookup that returns null.
        def.clip = clips ? clips(clip->get<std::string>(), why) : nullptr;
        if (!def.clip) {
            error = label + "plays the clip " + Quote(clip->get<std::string>()) + ", which " +
                    (why.empty() ? "does not exist" : why);
            return false;
        }
    }
    if (const auto speed = state.find("speed"); speed != state.end()) {
        double s = 0.0;
        // Written as a negated comparison so that 0 and negative speeds are both refused, while
        // exactly 10 is allowed.
        if (!Number(*speed, s) || !(s > 0.0) || s > 10.0) {
            error = label + "has a speed that is not above 0 and at most 10";
            return false;
        }
        def.speed = static_cast<float>(s);
    }
    if (const auto next = state.find("next"); next != state.end()) {
        if (!next->is_string() || !PlainName(next->get<std::string>())) {
            error = label + "goes on to a state without a plain name";
            return false;
        }
        def.next = next->get<std::string>();
        // The animator looks for an end in clips that do not loop, so `next` would have no effect
        // here. A state without a clip may have one, and leaves on its first update.
        if (def.clip && def.clip->loop) {
            error = label + "loops, so it never goes on to " + Quote(def.next);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadAnimationClip(std::string_view json, const SpriteLookup& sprites, AnimationClip& out, std::string& error) {
    Json doc;
    if (!Parse(json, doc, error)) return false;
    if (!OnlyKeys(doc, {"about", "length", "loop", "tracks"}, "the clip ", error)) return false;
    // ReadTrack appends to both lists, so contents left from earlier use would mix with the new
    // tracks and shift the sprite indices.
    out.tracks.clear();
    out.sprites.clear();
    out.loop = false;
    if (const auto loop = doc.find("loop"); loop != doc.end()) {
        if (!loop->is_boolean()) {
            error = "its loop is not true or false";
            return false;
        }
        out.loop = loop->get<bool>();
    }
    const auto tracks = doc.find("tracks");
    if (tracks == doc.end() || !tracks->is_array() || tracks->empty()) {
        error = "it has no tracks: a clip that drives nothing has no use";
        return false;
    }
    if (tracks->size() > static_cast<std::size_t>(MAX_CLIP_TRACKS)) {
        error = "it has more than " + std::to_string(MAX_CLIP_TRACKS) + " tracks";
        return false;
    }
    // Lives for the whole loop, so a clash is found between any two tracks of the clip, not just
    // neighbours.
    std::set<std::pair<std::string, std::string>> driven;
    double keysEnd = 0.0;
    std::size_t lastTrack = 0;
    for (std::size_t i = 0; i < tracks->size(); ++i) {
        double trackEnd = 0.0;
        if (!ReadTrack((*tracks)[i], "track " + std::to_string(i + 1) + ": ", sprites, out, driven, trackEnd, error))
            return false;
        // Remembers which track ends last for the message about a short length. On a tie the
        // earlier track is named.
        if (trackEnd > keysEnd) {
            keysEnd = trackEnd;
            lastTrack = i;
        }
    }
    // Without a length the clip ends at its latest key. A given length may be longer but not
    // shorter: with the last key at 0.8 s, 1 leaves 0.2 s after it and 0.5 is refused.
    double length = keysEnd;
    if (const auto given = doc.find("length"); given != doc.end()) {
        if (!Number(*given, length)) {
            error = "its length is not a number";
            return false;
        }
        if (length < 0.0) {
            error = "its length " + Num(length) + " s is negative";
            return false;
        }
        if (length > MAX_CLIP_SECONDS) {
            error = "its length " + Num(length) + " s is longer than " + Num(MAX_CLIP_SECONDS) + " s";
            return false;
        }
        if (length < keysEnd) {
            error = "its length " + Num(length) + " s ends before the last key of track " +
                    std::to_string(lastTrack + 1) + " at " + Num(keysEnd) + " s";
            return false;
        }
    }
    // A clip that does not loop may last 0 s, which suits a pose with its keys at 0. A loop needs
    // a positive length to wrap around.
    if (out.loop && !(length > 0.0)) {
        error = "it loops but lasts no time: give it a length or a key after 0 s";
        return false;
    }
    out.length = static_cast<float>(length);
    return true;
}

// Collects and checks everything in local lists, then builds the controller in one go. `out` is
// assigned in the last step, so a refused document leaves it as it was.
bool ReadAnimatorController(std::string_view json, const ClipLookup& clips, AnimatorController& out,
                            std::string& error) {
    Json doc;
    if (!Parse(json, doc, error)) return false;
    if (!OnlyKeys(doc, {"about", "default", "states", "transitions"}, "the controller ", error)) return false;
    const auto states = doc.find("states");
    if (states == doc.end() || !states->is_array() || states->empty()) {
        error = "it has no states";
        return false;
    }
    if (states->size() > static_cast<std::size_t>(MAX_CONTROLLER_STATES)) {
        error = "it has more than " + std::to_string(MAX_CONTROLLER_STATES) + " states";
        return false;
    }
    std::vector<AnimatorStateDef> defs;
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < states->size(); ++i) {
        AnimatorStateDef def;
        if (!ReadState((*states)[i], "state " + std::to_string(i + 1) + " ", clips, def, error)) return false;
        // Transitions, `next` and the default refer to states by name, so a repeated name would be
        // ambiguous.
        if (!names.insert(def.name).second) {
            error = "two states are named " + Quote(def.name);
            return false;
        }
        defs.push_back(std::move(def));
    }
    // A second pass, because a state may go on to one that stands later in the list. Going on to
    // itself passes as well.
    for (const AnimatorStateDef& def : defs)
        if (!def.next.empty() && !names.count(def.next)) {
            error = "state " + Quote(def.name) + " goes on to " + Quote(def.next) + ", which is not a state";
            return false;
        }
    std::string defaultState;
    if (const auto d = doc.find("default"); d != doc.end()) {
        if (!d->is_string() || !names.count(d->get<std::string>())) {
            error = "its default is not one of its states";
            return false;
        }
        defaultState = d->get<std::string>();
    }

    struct TransitionDef {
        std::string from, trigger, to;
    };
    std::vector<TransitionDef> transitions;
    std::set<std::string, std::less<>> triggers;
    if (const auto list = doc.find("transitions"); list != doc.end()) {
        if (!list->is_array()) {
            error = "its transitions are not a list";
            return false;
        }
        if (list->size() > static_cast<std::size_t>(MAX_CONTROLLER_TRANSITIONS)) {
            error = "it has more than " + std::to_string(MAX_CONTROLLER_TRANSITIONS) + " transitions";
            return false;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const Json& t = (*list)[i];
            const std::string where = "transition " + std::to_string(i + 1) + " ";
            if (!t.is_object()) {
                error = where + "is not an object";
                return false;
            }
            if (!OnlyKeys(t, {"from", "trigger", "to"}, where, error)) return false;
            TransitionDef def;
            // Pairs each key with the field it fills, so the three share one check and one
            // message. The pointers lead into `def` and are done with before it is moved into the
            // list.
            for (auto [key, field] : {std::pair{"from", &def.from}, std::pair{"trigger", &def.trigger},
                                      std::pair{"to", &def.to}}) {
                const auto it = t.find(key);
                if (it == t.end() || !it->is_string() || !PlainName(it->get<std::string>())) {
                    error = where + "has no " + key + " of 1 to 64 plain characters";
                    return false;
                }
                *field = it->get<std::string>();
            }
            const std::string label = where + "(" + def.trigger + ") ";
            // "any" is accepted as a source but fails as a target, because ReadState refuses a
            // state of that name.
            if (def.from != "any" && !names.count(def.from)) {
                error = label + "leaves " + Quote(def.from) + ", which is not a state";
                return false;
            }
            if (!names.count(def.to)) {
                error = label + "leads to " + Quote(def.to) + ", which is not a state";
                return false;
            }
            // Counts distinct names, so ten transitions on one trigger use one place. The bound
            // matters to the animator, which keeps each pending trigger as one bit of a 64-bit
            // mask.
            triggers.insert(def.trigger);
            if (triggers.size() > static_cast<std::size_t>(AnimatorController::MAX_TRIGGERS)) {
                error = "it has more than " + std::to_string(AnimatorController::MAX_TRIGGERS) + " triggers";
                return false;
            }
            transitions.push_back(std::move(def));
        }
    }

    AnimatorController built;
    built.name = out.name;
    // States go in first, so that the transitions and the default name states the controller
    // already has. This empties `defs`, and nothing below reads it.
    for (AnimatorStateDef& def : defs) built.AddState(std::move(def));
    // An empty source name stands for any state in AddTransition; the word "any" belongs to the
    // document format.
    for (const TransitionDef& t : transitions) built.AddTransition(t.from == "any" ? "" : t.from, t.trigger, t.to);
    if (!defaultState.empty()) built.SetDefaultState(defaultState);
    out = std::move(built);
    return true;
}

// `resources` is kept as a plain pointer and not owned, so it must outlive the library or be null.
AnimationLibrary::AnimationLibrary(const platform::Resources* resources, SpriteLookup sprites)
    : resources_(resources), sprites_(std::move(sprites)) {}

AnimationLibrary::~AnimationLibrary() = default;

// Joins the text without checking the name, since Clip also uses the path to report a bad name.
// Callers that go on to read must check the name first.
std::string AnimationLibrary::ClipPath(std::string_view name) { return "animation/clips/" + std::string(name) + ".json"; }

std::string AnimationLibrary::ControllerPath(std::string_view name) {
    return "animation/controllers/" + std::string(name) + ".json";
}

bool AnimationLibrary::ReadDocument(const std::string& path, std::string& text, std::string& error) const {
    if (!resources_) {
        error = "the game has no resources to read it from";
        return false;
    }
    std::error_code ec;
    // Asks for the size first, so an oversized file is refused without being loaded. If the size
    // cannot be had, the check is skipped and LoadText decides whether the document is there.
    const auto size = std::filesystem::file_size(platform::JoinPath(resources_->root(), path), ec);
    if (!ec && size > MAX_ANIMATION_FILE_BYTES) {
        error = "it is larger than " + std::to_string(MAX_ANIMATION_FILE_BYTES / 1024) + " KiB";
        return false;
    }
    std::optional<std::string> read = resources_->LoadText(path);
    if (!read) {
        error = "there is no such file, or it cannot be read";
        return false;
    }
    text = std::move(*read);
    return true;
}

const AnimationClip* AnimationLibrary::FindClip(std::string_view name, std::string& error) {
    // The reason has no subject because ReadState puts it after "plays the clip '...', which ".
    if (!FileName(name)) {
        error = "is not named as a file is";
        return nullptr;
    }
    // A clip that failed is already a line of its own; the controller plays its stand-in.
    return &Clip(name);
}

const AnimationClip& AnimationLibrary::Clip(std::string_view name) {
    // Failed clips are found here too, so asking again neither reads the file again nor adds a
    // second failure line.
    if (auto it = clips_.find(name); it != clips_.end()) return *it->second;
    auto clip = std::make_unique<AnimationClip>();
    const std::string path = ClipPath(name);
    std::string text, error;
    bool ok = false;
    if (!FileName(name)) {
        error = "a clip's name is a file name: a to z, 0 to 9 and _";
    } else if (ReadDocument(path, text, error)) {
        ok = ReadAnimationClip(text, sprites_, *clip, error);
    }
    // A refused document may have left some tracks behind, so the clip is replaced by an empty
    // one. The name is set after this, because the replacement clears it.
    if (!ok) {
        *clip = AnimationClip{};
        failures_.push_back(path + ": " + error);
    }
    clip->name = std::string(name);
    // The map owns the clip through a pointer, so the returned reference and those held by
    // controller states survive later insertions.
    return *clips_.emplace(std::string(name), std::move(clip)).first->second;
}

const AnimatorController& AnimationLibrary::Controller(std::string_view name) {
    if (auto it = controllers_.find(name); it != controllers_.end()) return *it->second;
    auto controller = std::make_unique<AnimatorController>();
    // Set before reading because ReadAnimatorController carries the name of `out` over into the
    // controller it builds.
    controller->name = std::string(name);
    const std::string path = ControllerPath(name);
    std::string text, error;
    bool ok = false;
    if (!FileName(name)) {
        error = "a controller's name is a file name: a to z, 0 to 9 and _";
    } else if (ReadDocument(path, text, error)) {
        // Reading the states calls back into this library and may add to the clip cache and the
        // failure list. Lines about broken clips therefore stand before a line about the
        // controller itself, and the clips stay cached even if the controller is refused.
        ok = ReadAnimatorController(
            text, [this](std::string_view clip, std::string& why) { return FindClip(clip, why); }, *controller, error);
    }
    // The name has to be given again, since the empty replacement has none.
    if (!ok) {
        *controller = AnimatorController{};
        controller->name = std::string(name);
        failures_.push_back(path + ": " + error);
    }
    return *controllers_.emplace(std::string(name), std::move(controller)).first->second;
}

}  // namespace engine
