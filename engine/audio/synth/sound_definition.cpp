/*
 * Turns the JSON text of a sound file into a checked SoundFile, and interpolates the breakpoint
 * curves such a file holds. ParseSoundFile walks the document from file to clip to layer, and
 * ReadLayer goes on to filters, notes, partials and syllables, each step adding its place to the
 * text that names a fault. One Reader is passed through the whole walk and carries the shared
 * state, a flag that stays down after the first fault. Code below it may therefore keep going with
 * placeholder values, because ParseSoundFile looks at the flag before it returns a result. Fields
 * without a key keep the defaults of their struct, so every target has to start out freshly built.
 */
#include "engine/audio/synth/sound_definition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <tuple>

namespace engine::synth {

// Finds the first point later than t and blends from the one before it. With points (0, 100) and
// (2, 300), t = 0.5 gives 100 + 200 * 0.5 / 2 = 150. An empty curve reads 0, so a caller to whom
// empty means something else, as it does for a layer's env, must test empty() first.
float Curve::At(float t) const {
    if (points.empty()) return 0.0f;
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t1, v1] = points[i];
        // The strict comparison makes two points at the same time a step: with (0, 0), (1, 0), (1,
        // 1), any t below 1 reads 0 and t = 1 already reads 1.
        if (t < t1) {
            const auto& [t0, v0] = points[i - 1];
            const float span = t1 - t0;
            return span > 0.0f ? v0 + (v1 - v0) * (t - t0) / span : v1;
        }
    }
    return points.back().second;
}

// Same search as At, but it blends by ratio, so equal times multiply the value by equal factors.
// From (0, 100) to (2, 400), t = 1 gives 100 * 4^0.5 = 200, one octave up and one to go, where At
// would give 250.
float Curve::AtLog(float t) const {
    if (points.empty()) return 0.0f;
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t1, v1] = points[i];
        if (t < t1) {
            const auto& [t0, v0] = points[i - 1];
            const float span = t1 - t0;
            // A value of zero or below has no logarithm, so a segment touching one does not glide:
            // it takes its end value throughout.
            if (span <= 0.0f || v0 <= 0.0f || v1 <= 0.0f) return v1;
            return v0 * std::pow(v1 / v0, (t - t0) / span);
        }
    }
    return points.back().second;
}

namespace {

using Json = nlohmann::json;

// %g keeps messages short: 20000.0f prints as 20000 and 0.5f as 0.5, without trailing zeros. Its
// six significant digits fit the buffer for any double.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Reads values out of one JSON object, checking each against its bounds; the first fault is
// kept with the place it was found, and every read after it does nothing.
class Reader {
public:
    // The string is borrowed and must outlive the reader. It may be null; then ok() alone tells of
    // a fault.
    explicit Reader(std::string* error) : error_(error) {}
    bool ok() const { return ok_; }

    // Only the first call has an effect. Later faults are often just consequences of the first,
    // and would otherwise replace the message that names the cause. The string is not touched
    // while all goes well.
    void Fail(const std::string& where, const std::string& what) {
        if (!ok_) return;
        ok_ = false;
        if (error_) *error_ = where.empty() ? what : where + ": " + what;
    }

    // Every key of the object must be one of `known`: a misspelt key is a fault, not a default.
    bool Object(const Json& j, const std::string& where, std::initializer_list<const char*> known) {
        if (!ok_) return false;
        if (!j.is_object()) {
            Fail(where, "expected an object");
            return false;
        }
        // This catches extra keys only. A missing key passes, and the caller decides whether that
        // is a fault or leaves a default.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const bool found = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
            if (!found) {
                Fail(where, "unknown key \"" + it.key() + "\"");
                return false;
            }
        }
        return true;
    }

    // Returns lo after any fault, so the caller always gets a number within bounds, though one
    // that means nothing once ok() is false. Whole numbers are accepted as well as fractions.
    float Float(const Json& j, const std::string& where, const char* name, float lo, float hi) {
        if (!ok_) return lo;
        if (!j.is_number()) {
            Fail(where, std::string(name) + " must be a number");
            return lo;
        }
        const double v = j.get<double>();
        // The test runs on the double, before narrowing, so a huge value such as 1e300 is refused
        // here and never reaches a conversion that float cannot hold.
        if (!std::isfinite(v) || v < lo || v > hi) {
            Fail(where, std::string(name) + " " + Number(v) + " is outside " + Number(lo) + ".." + Number(hi));
            return lo;
        }
        return static_cast<float>(v);
    }

    // A key that may be missing, then `fallback` stands.
    void Opt(const Json& obj, const std::string& where, const char* name, float lo, float hi, float& out) {
        // contains() has to come first: looking up a missing key with [] on a const JSON object is
        // not allowed and does not yield null.
        if (ok_ && obj.contains(name)) out = Float(obj[name], where, name, lo, hi);
    }

    // A number (constant) or [[seconds, value], ...] with the times in order.
    Curve CurveOf(const Json& j, const std::string& where, const char* name, float lo, float hi) {
        Curve c;
        if (!ok_) return c;
        if (j.is_number()) {
            // One point is enough for a constant, since a curve holds its value past both ends.
            c.points.emplace_back(0.0f, Float(j, where, name, lo, hi));
            return c;
        }
        // An empty list is refused, so a curve read without fault has at least one point.
        // ReadLayer relies on this when it takes an empty curve to mean that the key was missing.
        if (!j.is_array() || j.empty() || j.size() > static_cast<std::size_t>(MAX_POINTS)) {
            Fail(where, std::string(name) + " must be a number or a list of 1.." + std::to_string(MAX_POINTS) +
                            " [seconds, value] points");
            return c;
        }
        for (const Json& p : j) {
            if (!p.is_array() || p.size() != 2) {
                Fail(where, std::string(name) + " points must be [seconds, value]");
                return c;
            }
            // The joined name is a temporary that lives until the end of this statement, long
            // enough for Float to use its pointer.
            const float t = Float(p[0], where, (std::string(name) + " time").c_str(), 0.0f, MAX_CLIP_SECONDS);
            const float v = Float(p[1], where, name, lo, hi);
            // Equal times are let through on purpose, as they write a jump: [[0, 440], [0.5, 440],
            // [0.5, 880]] leaps an octave at half a second.
            if (ok_ && !c.points.empty() && t < c.points.back().first) {
                Fail(where, std::string(name) + " point times must not go back");
                return c;
            }
            c.points.emplace_back(t, v);
        }
        return c;
    }

    // [a, b] with lo <= a <= b <= hi.
    std::pair<float, float> Range(const Json& j, const std::string& where, const char* name, float lo, float hi) {
        if (!ok_) return {lo, lo};
        if (!j.is_array() || j.size() != 2) {
            Fail(where, std::string(name) + " must be [low, high]");
            return {lo, lo};
        }
        const float a = Float(j[0], where, name, lo, hi);
        const float b = Float(j[1], where, name, lo, hi);
        // Equal ends are allowed and pin the value, as in [1000, 1000].
        if (ok_ && a > b) Fail(where, std::string(name) + " must be [low, high], low first");
        return {a, b};
    }

    // Null means either that the key is absent or that it is faulty, and ok() tells the two apart.
    // An empty list is returned like any other, so callers that need an entry check for it
    // themselves. The pointer leads into the parsed document and is good only while that document
    // lives.
    const Json* List(const Json& obj, const std::string& where, const char* name, std::size_t most) {
        if (!ok_ || !obj.contains(name)) return nullptr;
        const Json& j = obj[name];
        if (!j.is_array() || j.size() > most) {
            Fail(where, std::string(name) + " must be a list of at most " + std::to_string(most));
            return nullptr;
        }
        return &j;
    }

    // Gives an empty string after a fault. Callers then usually fail to match it and call Fail
    // again, which changes nothing: a type of 5 is reported as "type must be a string", not as an
    // unknown type.
    std::string Text(const Json& j, const std::string& where, const char* name) {
        if (!ok_) return {};
        if (!j.is_string()) {
            Fail(where, std::string(name) + " must be a string");
            return {};
        }
        return j.get<std::string>();
    }

private:
    std::string* error_;
    bool ok_ = true;
};

constexpr float MIN_HZ = 20.0f;
constexpr float MAX_HZ = 20000.0f;
// In dB, shared by the gain of a clip and the gain of a layer. A filter's gain has its own range
// of -30 to 30.
constexpr float MAX_GAIN_DB = 24.0f;
constexpr float MIN_GAIN_DB = -60.0f;

bool IsVowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'm'; }

// Appends the filters in file order, which matters because they work in series. Both type and freq
// are required, even though FilterDef has a default type; q and gain may be left out.
void ReadFilters(Reader& r, const Json& layer, const std::string& where, LayerDef& out) {
    const Json* list = r.List(layer, where, "filters", MAX_FILTERS);
    if (!list) return;
    for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
        const Json& f = (*list)[i];
        // Places count from 1, so the first filter is reported as "filter 1".
        const std::string at = where + ", filter " + std::to_string(i + 1);
        if (!r.Object(f, at, {"type", "freq", "q", "gain"})) return;
        FilterDef def;
        const std::string type = f.contains("type") ? r.Text(f["type"], at, "type") : "";
        if (type == "lowpass") def.type = FilterType::Lowpass;
        else if (type == "highpass") def.type = FilterType::Highpass;
        else if (type == "bandpass") def.type = FilterType::Bandpass;
        else if (type == "peak") def.type = FilterType::Peak;
        else r.Fail(at, "type must be lowpass, highpass, bandpass or peak");
        if (!f.contains("freq")) r.Fail(at, "freq is missing");
        else def.freq = r.CurveOf(f["freq"], at, "freq", MIN_HZ, MAX_HZ);
        r.Opt(f, at, "q", 0.1f, 40.0f, def.q);
        r.Opt(f, at, "gain", -30.0f, 30.0f, def.gainDb);
        out.filters.push_back(std::move(def));
    }
}

// Reads the small rate and depth object that vibrato and wander share. Either key may be missing
// and then keeps its default of 0, so {"rate": 5} alone leaves the depth at 0.
void ReadRate(Reader& r, const Json& obj, const std::string& where, const char* name, float& rate, float& depth) {
    if (!r.ok() || !obj.contains(name)) return;
    const Json& m = obj[name];
    const std::string at = where + ", " + name;
    if (!r.Object(m, at, {"rate", "depth"})) return;
    r.Opt(m, at, "rate", 0.0f, 80.0f, rate);
    r.Opt(m, at, "depth", 0.0f, 12.0f, depth);
}

// Reads every key whatever the kind, so a key that the kind has no use for is still checked
// against its bounds but is not a fault. What the kind requires is tested at the end, once all is
// read. Lists are appended to, so out must arrive with its defaults.
void ReadLayer(Reader& r, const Json& j, const std::string& where, float clipLength, LayerDef& out) {
    if (!r.Object(j, where,
                  {"kind", "start", "end", "gain", "env", "decay", "tremolo", "filters", "wave", "duty", "freq",
                   "vibrato", "wander", "color", "partials", "notes", "attack", "release", "noteDecay", "rate",
                   "burst", "band", "q", "levelJitter", "ring", "syllables", "formantScale", "breath", "consonant"}))
        return;
    const std::string kind = j.contains("kind") ? r.Text(j["kind"], where, "kind") : "";
    static constexpr std::pair<const char*, LayerKind> KINDS[] = {
        {"tone", LayerKind::Tone},   {"noise", LayerKind::Noise}, {"bell", LayerKind::Bell},
        {"notes", LayerKind::Notes}, {"claps", LayerKind::Claps}, {"ticks", LayerKind::Ticks},
        {"voice", LayerKind::Voice}};
    // A separate flag is needed because out.kind already holds Tone, which would hide a missing or
    // misspelt kind.
    bool known = false;
    for (const auto& [name, k] : KINDS) {
        if (kind == name) {
            out.kind = k;
            known = true;
        }
    }
    if (!known) {
        r.Fail(where, "kind must be tone, noise, bell, notes, claps, ticks or voice");
        return;
    }
    // The start is bounded by the clip's own length, but the end only by the longest clip allowed:
    // in a 2 second clip, a start of 3 is a fault and an end of 3 is not.
    r.Opt(j, where, "start", 0.0f, clipLength, out.start);
    r.Opt(j, where, "end", 0.0f, MAX_CLIP_SECONDS, out.end);
    // Checked only when the key is given, since the default of -1 stands for the clip's end and
    // would fail against any start.
    if (r.ok() && j.contains("end") && out.end <= out.start) r.Fail(where, "end must come after start");
    r.Opt(j, where, "gain", MIN_GAIN_DB, MAX_GAIN_DB, out.gainDb);
    if (j.contains("env")) out.env = r.CurveOf(j["env"], where, "env", 0.0f, 1.0f);
    r.Opt(j, where, "decay", 0.0f, MAX_CLIP_SECONDS, out.decay);
    if (r.ok() && j.contains("tremolo")) {
        const Json& t = j["tremolo"];
        const std::string at = where + ", tremolo";
        if (r.Object(t, at, {"rate", "depth", "jitter"})) {
            r.Opt(t, at, "rate", 0.0f, 80.0f, out.tremoloRate);
            r.Opt(t, at, "depth", 0.0f, 1.0f, out.tremoloDepth);
            r.Opt(t, at, "jitter", 0.0f, 1.0f, out.tremoloJitter);
        }
    }
    ReadFilters(r, j, where, out);

    if (r.ok() && j.contains("wave")) {
        const std::string w = r.Text(j["wave"], where, "wave");
        if (w == "sine") out.wave = Wave::Sine;
        else if (w == "triangle") out.wave = Wave::Triangle;
        else if (w == "saw") out.wave = Wave::Saw;
        else if (w == "square") out.wave = Wave::Square;
        else if (w == "pulse") out.wave = Wave::Pulse;
        else r.Fail(where, "wave must be sine, triangle, saw, square or pulse");
    }
    r.Opt(j, where, "duty", 0.05f, 0.95f, out.duty);
    if (j.contains("freq")) out.freq = r.CurveOf(j["freq"], where, "freq", MIN_HZ, MAX_HZ);
    ReadRate(r, j, where, "vibrato", out.vibratoRate, out.vibratoDepth);
    ReadRate(r, j, where, "wander", out.wanderRate, out.wanderDepth);
    if (r.ok() && j.contains("color")) {
        const std::string c = r.Text(j["color"], where, "color");
        if (c == "white") out.color = NoiseColor::White;
        else if (c == "pink") out.color = NoiseColor::Pink;
        else if (c == "brown") out.color = NoiseColor::Brown;
        else r.Fail(where, "color must be white, pink or brown");
    }
    if (const Json* list = r.List(j, where, "partials", MAX_ITEMS)) {
        for (const Json& p : *list) {
            if (!p.is_array() || p.size() != 3) {
                r.Fail(where, "partials must be [ratio, level, decay seconds]");
                break;
            }
            // Braces evaluate their entries from left to right, so when several numbers of a
            // partial are bad, the leftmost one is reported.
            out.partials.push_back({r.Float(p[0], where, "partial ratio", 0.1f, 40.0f),
                                    r.Float(p[1], where, "partial level", 0.0f, 1.0f),
                                    r.Float(p[2], where, "partial decay", 0.001f, MAX_CLIP_SECONDS)});
        }
    }
    if (const Json* list = r.List(j, where, "notes", MAX_ITEMS)) {
        for (const Json& n : *list) {
            if (!n.is_array() || n.size() < 3 || n.size() > 4) {
                r.Fail(where, "notes must be [start, length, Hz] or [start, length, Hz, level]");
                break;
            }
            // Notes are not compared with one another, so they may overlap and come in any order.
            // The level is optional: [0, 0.2, 440] plays at level 1.
            out.notes.push_back({r.Float(n[0], where, "note start", 0.0f, MAX_CLIP_SECONDS),
                                 r.Float(n[1], where, "note length", 0.001f, MAX_CLIP_SECONDS),
                                 r.Float(n[2], where, "note Hz", MIN_HZ, MAX_HZ),
                                 n.size() == 4 ? r.Float(n[3], where, "note level", 0.0f, 1.0f) : 1.0f});
        }
    }
    r.Opt(j, where, "attack", 0.0005f, 1.0f, out.attack);
    r.Opt(j, where, "release", 0.001f, 2.0f, out.release);
    r.Opt(j, where, "noteDecay", 0.0f, MAX_CLIP_SECONDS, out.noteDecay);
    if (j.contains("rate")) out.rate = r.CurveOf(j["rate"], where, "rate", 0.0f, MAX_EVENTS_PER_SECOND);
    // Both ends are given together, which keeps low at or below high. A lone minimum of 0.05 would
    // otherwise sit above the default maximum of 0.012.
    if (j.contains("burst")) std::tie(out.burstMin, out.burstMax) = r.Range(j["burst"], where, "burst", 0.0005f, 0.2f);
    if (j.contains("band")) std::tie(out.bandMin, out.bandMax) = r.Range(j["band"], where, "band", MIN_HZ, MAX_HZ);
    // This q belongs to the band of each clap or tick event. The q of a filter is a separate key
    // inside its own object.
    r.Opt(j, where, "q", 0.1f, 40.0f, out.bandQ);
    r.Opt(j, where, "levelJitter", 0.0f, 40.0f, out.levelJitterDb);
    if (r.ok() && j.contains("ring")) {
        const Json& g = j["ring"];
        const std::string at = where + ", ring";
        // A ring without freq leaves out.ring at 0, which means no ring, whatever its decay and
        // level say.
        if (r.Object(g, at, {"freq", "decay", "level"})) {
            r.Opt(g, at, "freq", MIN_HZ, MAX_HZ, out.ring);
            r.Opt(g, at, "decay", 0.001f, 2.0f, out.ringDecay);
            r.Opt(g, at, "level", 0.0f, 1.0f, out.ringLevel);
        }
    }
    if (const Json* list = r.List(j, where, "syllables", MAX_ITEMS)) {
        for (std::size_t i = 0; i < list->size() && r.ok(); ++i) {
            const Json& s = (*list)[i];
            const std::string at = where + ", syllable " + std::to_string(i + 1);
            if (!r.Object(s, at, {"t", "d", "vowel", "pitch", "amp"})) break;
            Syllable syl;
            r.Opt(s, at, "t", 0.0f, MAX_CLIP_SECONDS, syl.start);
            r.Opt(s, at, "d", 0.02f, 2.0f, syl.length);
            const std::string v = s.contains("vowel") ? r.Text(s["vowel"], at, "vowel") : "a";
            // One letter holds a vowel and two glide between them: "o" gives o to o, "ai" gives a
            // to i. The empty test must come first, as front() and back() need at least one
            // character.
            if (v.empty() || v.size() > 2 || !IsVowel(v.front()) || !IsVowel(v.back())) {
                r.Fail(at, "vowel must be one or two of a, e, i, o, u, m");
                break;
            }
            syl.vowelFrom = v.front();
            syl.vowelTo = v.back();
            if (s.contains("pitch")) {
                const Json& p = s["pitch"];
                if (p.is_number()) {
                    // A single number keeps the pitch level through the syllable, so both ends
                    // take it.
                    syl.pitchFrom = syl.pitchTo = r.Float(p, at, "pitch", -24.0f, 24.0f);
                } else {
                    if (!p.is_array() || p.size() != 2) {
                        r.Fail(at, "pitch must be semitones or [from, to]");
                        break;
                    }
                    syl.pitchFrom = r.Float(p[0], at, "pitch", -24.0f, 24.0f);
                    syl.pitchTo = r.Float(p[1], at, "pitch", -24.0f, 24.0f);
                }
            }
            r.Opt(s, at, "amp", 0.0f, 1.0f, syl.amp);
            out.syllables.push_back(syl);
        }
    }
    r.Opt(j, where, "formantScale", 0.5f, 2.5f, out.formantScale);
    r.Opt(j, where, "breath", 0.0f, 1.0f, out.breath);
    r.Opt(j, where, "consonant", 0.0f, 1.0f, out.consonant);

    if (!r.ok()) return;
    // What each kind cannot do without.
    const bool needsFreq = out.kind == LayerKind::Tone || out.kind == LayerKind::Bell || out.kind == LayerKind::Voice;
    // An empty list such as "partials": [] passes List and is caught here along with a missing
    // key. Noise needs nothing more, and notes need no freq because each one carries its own.
    if (needsFreq && out.freq.empty()) r.Fail(where, "freq is missing");
    else if (out.kind == LayerKind::Bell && out.partials.empty()) r.Fail(where, "a bell needs partials");
    else if (out.kind == LayerKind::Notes && out.notes.empty()) r.Fail(where, "notes are missing");
    else if ((out.kind == LayerKind::Claps || out.kind == LayerKind::Ticks) && out.rate.empty())
        r.Fail(where, "rate is missing");
    else if (out.kind == LayerKind::Voice && out.syllables.empty()) r.Fail(where, "syllables are missing");
}

}  // namespace

// All or nothing: one bad value in the last clip rejects the whole file. On success *error keeps
// whatever it held before the call.
std::optional<SoundFile> ParseSoundFile(std::string_view text, std::string* error) {
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    Reader r(error);
    if (j.is_discarded()) {
        r.Fail("", "not valid JSON");
        return std::nullopt;
    }
    // "about" is accepted here and in each clip as a remark for whoever reads the file; its
    // content is not looked at.
    if (!r.Object(j, "", {"family", "clips", "about"})) return std::nullopt;
    SoundFile file;
    file.family = j.contains("family") ? r.Text(j["family"], "", "family") : "";
    if (r.ok() && file.family.empty()) r.Fail("", "family is missing");
    const Json* clips = r.List(j, "", "clips", MAX_CLIPS_PER_FILE);
    if (r.ok() && (!clips || clips->empty())) r.Fail("", "clips are missing");
    // ok() must be tested before clips is used. The check above ensures that the pointer is set
    // and the list has entries whenever ok() is still true; the loop over layers rests on the same
    // rule.
    for (std::size_t c = 0; r.ok() && c < clips->size(); ++c) {
        const Json& cj = (*clips)[c];
        const std::string where = "clip " + std::to_string(c + 1);
        if (!r.Object(cj, where, {"name", "seed", "length", "loop", "fade", "crossfade", "gain", "limit", "layers", "about"}))
            break;
        ClipDef clip;
        if (cj.contains("name")) clip.name = r.Text(cj["name"], where, "name");
        if (r.ok() && cj.contains("seed")) {
            // Negative numbers and fractions are not unsigned and are refused. The value is
            // compared at 64 bits, so 4294967296 is a fault and does not wrap round to 0.
            if (!cj["seed"].is_number_unsigned() || cj["seed"].get<std::uint64_t>() > 0xFFFFFFFFull)
                r.Fail(where, "seed must be a whole number from 0 to 4294967295");
            else clip.seed = static_cast<std::uint32_t>(cj["seed"].get<std::uint64_t>());
        }
        // The length has to be read before the layers, because it bounds where they may start.
        if (!cj.contains("length")) r.Fail(where, "length is missing");
        else clip.length = r.Float(cj["length"], where, "length", 0.01f, MAX_CLIP_SECONDS);
        if (r.ok() && cj.contains("loop")) {
            if (!cj["loop"].is_boolean()) r.Fail(where, "loop must be true or false");
            else clip.loop = cj["loop"].get<bool>();
        }
        if (r.ok() && cj.contains("fade")) {
            const Json& f = cj["fade"];
            if (!f.is_array() || f.size() != 2) {
                r.Fail(where, "fade must be [in, out] seconds");
            } else {
                clip.fadeIn = r.Float(f[0], where, "fade in", 0.0f, 1.0f);
                clip.fadeOut = r.Float(f[1], where, "fade out", 0.0f, 1.0f);
            }
        }
        r.Opt(cj, where, "crossfade", 0.001f, 0.2f, clip.crossfade);
        r.Opt(cj, where, "gain", MIN_GAIN_DB, MAX_GAIN_DB, clip.gainDb);
        // A limit of 0 means none but lies outside the range, so a clip goes without a limiter by
        // leaving the key out.
        r.Opt(cj, where, "limit", -24.0f, -0.5f, clip.limitDb);
        // This holds for loops too. The default fades add up to 0.008 seconds, so they fit even
        // the shortest clip of 0.01.
        if (r.ok() && clip.fadeIn + clip.fadeOut > clip.length) r.Fail(where, "the fades are longer than the clip");
        // The default crossfade of 0.015 seconds needs a loop of about 0.03 or more: one of 0.02
        // fails, since 0.03 is greater than 0.02, unless it names a shorter crossfade.
        if (r.ok() && clip.loop && clip.crossfade * 2.0f > clip.length) r.Fail(where, "the crossfade is longer than half the loop");
        const Json* layers = r.List(cj, where, "layers", MAX_LAYERS);
        if (r.ok() && (!layers || layers->empty())) r.Fail(where, "layers are missing");
        for (std::size_t l = 0; r.ok() && l < layers->size(); ++l) {
            LayerDef layer;
            // The place grows as the walk goes down, so a fault in a filter reads like "clip 2,
            // layer 1, filter 3: freq is missing".
            ReadLayer(r, (*layers)[l], where + ", layer " + std::to_string(l + 1), clip.length, layer);
            clip.layers.push_back(std::move(layer));
        }
        if (r.ok()) file.clips.push_back(std::move(clip));
    }
    if (!r.ok()) return std::nullopt;
    return file;
}

}  // namespace engine::synth
