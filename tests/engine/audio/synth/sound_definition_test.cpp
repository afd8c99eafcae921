// Reading sound definitions: what a good file gives, and that every kind of bad file is refused
// with a sentence that says where and what.
#include "engine/audio/synth/sound_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace engine::synth {
namespace {

// One clip around a layer, so each case below only writes what it is about.
std::string WithLayer(const std::string& layer, const std::string& clipExtra = "") {
    // clipExtra is pasted right after the length, so it must begin with a comma. It may repeat a
    // key already written here, as the seed and crossfade cases do, and those cases count on the
    // later value winning: a crossfade of 0.2 is too long for a loop of 0.3 s but would fit the
    // default 0.5 s.
    return R"({"family": "effect", "clips": [{"seed": 7, "length": 0.5)" + clipExtra + R"(, "layers": [)" + layer +
           "]}]}";
}

// The values differ from one another and cover the short and long ways of writing a field, such as
// a plain number or a list of points, so that a field read into the wrong place shows up.
TEST(SoundDefinitionTest, AGoodFileReadsBackAsWritten) {
    const std::string text = R"({
      "about": "a test", "family": "loop",
      "clips": [{"name": "hum", "seed": 4294967295, "length": 1.5, "loop": true, "crossfade": 0.02, "gain": -6,
                 "limit": -3, "layers": [
        {"kind": "tone", "wave": "pulse", "duty": 0.25, "freq": [[0, 200], [1, 400]], "start": 0.1, "end": 1.2,
         "vibrato": {"rate": 5, "depth": 0.5}, "filters": [{"type": "bandpass", "freq": 800, "q": 2}],
         "tremolo": {"rate": 20, "depth": 0.5, "jitter": 0.2}, "env": [[0, 0], [0.1, 1]], "decay": 0.3, "gain": -3},
        {"kind": "voice", "freq": 150, "formantScale": 1.3,
         "syllables": [{"t": 0.2, "d": 0.3, "vowel": "ao", "pitch": [0, 4]}, {"t": 0.6, "d": 0.2, "vowel": "m", "pitch": -2}]}
      ]}]})";
    std::string error;
    const auto file = ParseSoundFile(text, &error);
    // Stops the test here on failure, since the lines below dereference the result; the parser's
    // own message is printed. The size checks further down guard the indexing in the same way.
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->family, "loop");
    ASSERT_EQ(file->clips.size(), 1u);
    const ClipDef& c = file->clips[0];
    EXPECT_EQ(c.name, "hum");
    // The largest 32-bit unsigned value, which would be lost on the way through a signed int or
    // rounded by a float.
    EXPECT_EQ(c.seed, 4294967295u);
    EXPECT_FLOAT_EQ(c.length, 1.5f);
    EXPECT_TRUE(c.loop);
    EXPECT_FLOAT_EQ(c.crossfade, 0.02f);
    EXPECT_FLOAT_EQ(c.gainDb, -6.0f);
    EXPECT_FLOAT_EQ(c.limitDb, -3.0f);
    ASSERT_EQ(c.layers.size(), 2u);
    const LayerDef& tone = c.layers[0];
    EXPECT_EQ(tone.kind, LayerKind::Tone);
    EXPECT_EQ(tone.wave, Wave::Pulse);
    // From 200 to 400 Hz the midpoint is 282.8 Hz, the same ratio from either end; a linear
    // reading would give 300.
    EXPECT_FLOAT_EQ(tone.freq.AtLog(0.5f), 200.0f * std::sqrt(2.0f));  // halfway in pitch, not in Hz
    EXPECT_FLOAT_EQ(tone.end, 1.2f);
    ASSERT_EQ(tone.filters.size(), 1u);
    EXPECT_EQ(tone.filters[0].type, FilterType::Bandpass);
    // Envelopes are read linearly, unlike pitch: halfway from 0 at 0 s to 1 at 0.1 s is 0.5.
    EXPECT_FLOAT_EQ(tone.env.At(0.05f), 0.5f);
    const LayerDef& voice = c.layers[1];
    ASSERT_EQ(voice.syllables.size(), 2u);
    // Two letters make a glide, so "ao" starts on one vowel and ends on the other. A single
    // letter, like the "m" of the second syllable, is held and so must also fill the end.
    EXPECT_EQ(voice.syllables[0].vowelFrom, 'a');
    EXPECT_EQ(voice.syllables[0].vowelTo, 'o');
    // A single number stands for a steady pitch and must fill both ends; if only the first were
    // set, the syllable would slide from -2 to the default.
    EXPECT_FLOAT_EQ(voice.syllables[1].pitchFrom, -2.0f);
    EXPECT_FLOAT_EQ(voice.syllables[1].pitchTo, -2.0f);
    EXPECT_EQ(voice.syllables[1].vowelTo, 'm');
}

TEST(SoundDefinitionTest, BadFilesAreRefusedWithWhereAndWhat) {
    struct Case {
        const char* why;
        std::string text;
        // A fragment that must occur in the message, not the whole of it, so wording around it can
        // change without breaking the case.
        const char* error;
    };
    // A layer with nothing wrong in it, for the cases whose fault lies in the clip around it.
    const std::string tone = R"({"kind": "tone", "freq": 440})";
    // Where a range or limit is tested, the value is clearly past it: five filters against at most
    // 4, or fades of 0.3 + 0.3 = 0.6 s in a clip of 0.5 s. The number 1e400 does not fit a double,
    // so it is refused as JSON before any gain range is looked at. The misspelt key case also
    // lacks its clips, so it shows that unknown keys are reported ahead of missing ones. A new
    // rule in the parser needs a row here.
    const Case cases[] = {
        {"not JSON", "{clips: }", "not valid JSON"},
        {"no family", R"({"clips": []})", "family is missing"},
        {"no clips", R"({"family": "ui", "clips": []})", "clips are missing"},
        {"a misspelt key", R"({"family": "ui", "clipz": []})", "unknown key \"clipz\""},
        {"too long a clip", R"({"family": "ui", "clips": [{"length": 60, "layers": [)" + tone + "]}]}",
         "clip 1: length 60 is outside 0.01..8"},
        {"no length", R"({"family": "ui", "clips": [{"layers": [)" + tone + "]}]}", "clip 1: length is missing"},
        {"a negative seed", WithLayer(tone, R"(, "seed": -1)"), "seed must be a whole number"},
        {"an unknown kind", WithLayer(R"({"kind": "banjo"})"), "clip 1, layer 1: kind must be tone"},
        {"a tone without pitch", WithLayer(R"({"kind": "tone"})"), "clip 1, layer 1: freq is missing"},
        {"an inaudible pitch", WithLayer(R"({"kind": "tone", "freq": 50000})"),
         "clip 1, layer 1: freq 50000 is outside 20..20000"},
        {"NaN-like gain", WithLayer(R"({"kind": "tone", "freq": 440, "gain": 1e400})"), "not valid JSON"},
        {"a huge gain", WithLayer(R"({"kind": "tone", "freq": 440, "gain": 60})"), "gain 60 is outside -60..24"},
        {"points out of order", WithLayer(R"({"kind": "tone", "freq": [[0.2, 400], [0.1, 300]]})"),
         "freq point times must not go back"},
        {"a point that is not a pair", WithLayer(R"({"kind": "tone", "freq": [[0.2]]})"),
         "freq points must be [seconds, value]"},
        {"an unknown filter", WithLayer(R"({"kind": "noise", "filters": [{"type": "comb", "freq": 300}]})"),
         "clip 1, layer 1, filter 1: type must be"},
        {"too many filters", WithLayer(R"({"kind": "noise", "filters": [)" + std::string(
                                           R"({"type": "lowpass", "freq": 300},{"type": "lowpass", "freq": 300},)"
                                           R"({"type": "lowpass", "freq": 300},{"type": "lowpass", "freq": 300},)"
                                           R"({"type": "lowpass", "freq": 300}]})")),
         "filters must be a list of at most 4"},
        {"claps without a rate", WithLayer(R"({"kind": "claps"})"), "rate is missing"},
        {"claps beyond any crowd", WithLayer(R"({"kind": "claps", "rate": 5000})"), "rate 5000 is outside 0..800"},
        {"a band upside down", WithLayer(R"({"kind": "claps", "rate": 50, "band": [3000, 1000]})"), "low first"},
        {"a bell without partials", WithLayer(R"({"kind": "bell", "freq": 500})"), "a bell needs partials"},
        {"a voice without syllables", WithLayer(R"({"kind": "voice", "freq": 150})"), "syllables are missing"},
        {"a vowel that is not one", WithLayer(R"({"kind": "voice", "freq": 150, "syllables": [{"vowel": "x"}]})"),
         "clip 1, layer 1, syllable 1: vowel must be"},
        {"an end before the start", WithLayer(R"({"kind": "tone", "freq": 440, "start": 0.3, "end": 0.2})"),
         "end must come after start"},
        {"fades longer than the clip", WithLayer(tone, R"(, "fade": [0.3, 0.3])"), "the fades are longer than the clip"},
        {"a crossfade over half the loop", WithLayer(tone, R"(, "loop": true, "crossfade": 0.2, "length": 0.3)"),
         "the crossfade is longer than half the loop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        std::string error;
        EXPECT_FALSE(ParseSoundFile(c.text, &error));
        // Searching for the fragment also catches a file refused for the wrong reason, which the
        // check above would let pass.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(SoundDefinitionTest, OnlyTheFirstFaultIsReported) {
    // Two faults: only the first one found is told, so the sentence points at one place.
    std::string error;
    // Both values are out of range, 5 below 20 and 99 above 24. The gain is the one reported
    // although freq is written first, so the order is the parser's own and not that of the text.
    EXPECT_FALSE(ParseSoundFile(WithLayer(R"({"kind": "tone", "freq": 5, "gain": 99})"), &error));
    // Compared whole, unlike the table above, so a second fault added to the sentence would fail.
    // Reading the fields in another order changes this result too.
    EXPECT_EQ(error, "clip 1, layer 1: gain 99 is outside -60..24");
}

}  // namespace
}  // namespace engine::synth
