// What a sound is made of: the plain description the synthesizer renders (layers of tones,
// noise, bells, notes, claps, ticks and formant voices, each with its envelope and filters),
// read from a JSON file whose every value is checked against bounds. docs/sound.md describes the
// format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::synth {

// Breakpoints (seconds, value); between points the value is interpolated, past the ends it holds.
struct Curve {
    std::vector<std::pair<float, float>> points;

    bool empty() const { return points.empty(); }
    float At(float t) const;     // linear in the value
    float AtLog(float t) const;  // linear in the logarithm: glides in pitch sound even
    static Curve Constant(float v) { return Curve{{{0.0f, v}}}; }
};

enum class Wave { Sine, Triangle, Saw, Square, Pulse };
enum class NoiseColor { White, Pink, Brown };
enum class FilterType { Lowpass, Highpass, Bandpass, Peak };
enum class LayerKind { Tone, Noise, Bell, Notes, Claps, Ticks, Voice };

struct FilterDef {
    FilterType type = FilterType::Lowpass;
    Curve freq;  // Hz over the layer's time
    float q = 0.707f;
    float gainDb = 0.0f;  // peak filters only
};

struct Partial {
    float ratio = 1.0f;  // × the bell's frequency
    float amp = 1.0f;
    float decay = 0.5f;  // seconds to fall by 1/e
};

struct Note {
    float start = 0.0f;  // seconds into the layer
    float length = 0.1f;
    float freq = 440.0f;
    float amp = 1.0f;
};

struct Syllable {
    float start = 0.0f;  // seconds into the layer
    float length = 0.2f;
    char vowelFrom = 'a';  // a e i o u, or m (a hum through closed lips)
    char vowelTo = 'a';
    float pitchFrom = 0.0f;  // semitones from the voice's pitch
    float pitchTo = 0.0f;
    float amp = 1.0f;
};

struct LayerDef {
    LayerKind kind = LayerKind::Tone;
    float start = 0.0f;  // seconds into the clip
    float end = -1.0f;   // seconds into the clip; below 0: the clip's end
    float gainDb = 0.0f;
    Curve env;           // amplitude over the layer's time; empty: 1
    float decay = 0.0f;  // seconds to fall by 1/e on top of env; 0: none
    float tremoloRate = 0.0f;   // Hz
    float tremoloDepth = 0.0f;  // 0..1 of the level
    float tremoloJitter = 0.0f; // 0..1: how unsteady the tremolo's rate is (stick-slip)
    std::vector<FilterDef> filters;  // in series

    // Tone, notes, voice.
    Wave wave = Wave::Sine;
    float duty = 0.5f;
    Curve freq;  // Hz (tone), the voice's pitch (voice)
    float vibratoRate = 0.0f;   // Hz
    float vibratoDepth = 0.0f;  // semitones
    float wanderRate = 0.0f;    // Hz: how often a slow random pitch drift turns
    float wanderDepth = 0.0f;   // semitones
    // Noise.
    NoiseColor color = NoiseColor::White;
    // Bell.
    std::vector<Partial> partials;
    // Notes.
    std::vector<Note> notes;
    float attack = 0.005f;   // seconds, each note or syllable
    float release = 0.03f;   // seconds, each note or syllable
    float noteDecay = 0.0f;  // seconds to fall by 1/e within a note; 0: none
    // Claps and ticks: events per second over the layer's time, and each event's make.
    Curve rate;
    float burstMin = 0.005f, burstMax = 0.012f;  // seconds
    float bandMin = 1000.0f, bandMax = 2500.0f;  // Hz, each event's band-pass centre
    float bandQ = 1.5f;
    float levelJitterDb = 6.0f;  // each event's level drawn this many dB below full at most
    float ring = 0.0f;           // Hz of a tick's ring; 0: none
    float ringDecay = 0.02f;     // seconds
    float ringLevel = 0.5f;
    // Voice.
    std::vector<Syllable> syllables;
    float formantScale = 1.0f;  // 1: an adult's formants; small creatures above
    float breath = 0.0f;        // 0..1 of noise in the voice's source
    float consonant = 0.0f;     // 0..1: a short tick of breath noise opening each syllable (t, k, p)
};

struct ClipDef {
    std::string name;
    std::uint32_t seed = 1;
    float length = 0.1f;  // seconds; a loop's period
    bool loop = false;
    float fadeIn = 0.004f, fadeOut = 0.004f;  // one-shots
    float crossfade = 0.015f;                 // loops: the end's overrun faded into the start
    float gainDb = 0.0f;
    // A peak limiter after the gain: the few loudest moments (a clap that lands on another) are
    // held to this level, so the rest can sit where the family's loudness wants it. 0: none.
    float limitDb = 0.0f;
    std::vector<LayerDef> layers;
};

struct SoundFile {
    std::string family;  // which loudness the clips aim at: "effect", "ui", "ambience", "loop"
    std::vector<ClipDef> clips;
};

// Bounds every definition is held to, so that a file can neither hang the start nor blow up memory.
inline constexpr float MAX_CLIP_SECONDS = 8.0f;
inline constexpr int MAX_CLIPS_PER_FILE = 32;
inline constexpr int MAX_LAYERS = 12;
inline constexpr int MAX_POINTS = 64;
inline constexpr int MAX_FILTERS = 4;
inline constexpr int MAX_ITEMS = 64;             // partials, notes, syllables
inline constexpr float MAX_EVENTS_PER_SECOND = 800.0f;  // claps and ticks

// Reads one sound file. On failure returns nothing and says in *error what and where, in one
// sentence ("clip 2, layer 1: freq 50000 is outside 20..20000").
std::optional<SoundFile> ParseSoundFile(std::string_view json, std::string* error);

}  // namespace engine::synth
