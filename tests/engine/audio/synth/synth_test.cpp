// The synthesizer and the measurements the sound checks rely on, on small definitions whose
// right answer is known: lengths, pitch, seeds, filters, fades, loop seams and the limiter.
#include "engine/audio/synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/synth/sound_measure.h"

namespace engine::synth {
namespace {

ClipDef Parse(const std::string& json) {
    std::string error;
    auto file = ParseSoundFile(json, &error);
    EXPECT_TRUE(file) << error;
    return file ? file->clips.at(0) : ClipDef{};
}

ClipDef Clip(const std::string& layers, const std::string& extra = "", float length = 0.5f) {
    return Parse(R"({"family": "effect", "clips": [{"seed": 11, "length": )" + std::to_string(length) + extra +
                 R"(, "layers": [)" + layers + "]}]}");
}

int Crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    return n;
}

TEST(SynthTest, AClipLastsItsLengthAndALoopItsPeriod) {
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "one-shot");
        const ClipDef def = Clip(R"({"kind": "tone", "freq": 300})", loop ? R"(, "loop": true)" : "", 0.73f);
        EXPECT_EQ(Render(def).size(), static_cast<std::size_t>(std::lround(0.73 * SAMPLE_RATE)));
    }
}

TEST(SynthTest, ToneHasItsPitchAndAGlideMovesEvenlyInPitch) {
    const std::vector<float> steady = Render(Clip(R"({"kind": "tone", "freq": 440})", "", 1.0f));
    EXPECT_NEAR(Crossings(steady, 0, steady.size()), 880, 4);
    // 200 -> 800 Hz over one second: halfway through it sings 400 Hz, not 500.
    const std::vector<float> glide = Render(Clip(R"({"kind": "tone", "freq": [[0, 200], [1, 800]]})", "", 1.0f));
    const std::size_t mid = glide.size() / 2, tenth = SAMPLE_RATE / 10;
    EXPECT_NEAR(Crossings(glide, mid - tenth / 2, mid + tenth / 2) * 5.0, 400.0, 20.0);
}

TEST(SynthTest, TheSeedDecidesTheNoiseAndNothingElseDoes) {
    const std::string noise = R"({"kind": "noise"})";
    const std::vector<float> a = Render(Clip(noise));
    EXPECT_EQ(Render(Clip(noise)), a);
    const std::vector<float> b = Render(Parse(R"({"family": "effect", "clips": [{"seed": 12, "length": 0.5, "layers": [)" +
                                              noise + "]}]}"));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a, b);
}

TEST(SynthTest, FiltersKeepTheirBandAndDropTheRest) {
    struct Case {
        const char* filter;
        int firstOctave, lastOctave;  // where four fifths of white noise's energy must land (0 = 63 Hz, 4 = 1 kHz)
    };
    const Case cases[] = {{R"({"type": "bandpass", "freq": 1000, "q": 4})", 3, 5},
                          {R"({"type": "lowpass", "freq": 150})", 0, 1},
                          {R"({"type": "highpass", "freq": 9000})", 7, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const std::vector<float> s =
            Render(Clip(std::string(R"({"kind": "noise", "filters": [)") + c.filter + "]}", "", 1.0f));
        const std::vector<float> shares = OctaveShares(s, SAMPLE_RATE);
        float inside = 0;
        for (int b = c.firstOctave; b <= c.lastOctave; ++b) inside += shares[static_cast<std::size_t>(b)];
        EXPECT_GT(inside, 0.8f);
    }
}

TEST(SynthTest, OneShotsStartAndEndAtZeroThroughTheirFades) {
    // A square at full level from the first sample: without the fade both edges would click.
    const std::vector<float> s = Render(Clip(R"({"kind": "tone", "wave": "square", "freq": 220})", R"(, "fade": [0.004, 0.004])"));
    const SoundMeasure m = Measure(s, SAMPLE_RATE);
    EXPECT_EQ(m.firstSample, 0.0f);
    EXPECT_EQ(m.lastSample, 0.0f);
    EXPECT_LT(m.startRise, 0.5f);
    EXPECT_LT(m.endFall, 0.5f);
    const std::vector<float> raw = Render(Clip(R"({"kind": "tone", "wave": "square", "freq": 220})", R"(, "fade": [0, 0])"));
    EXPECT_GT(Measure(raw, SAMPLE_RATE).endFall, 0.9f);
}

TEST(SynthTest, ALoopRunsOnAcrossItsSeamWhereACutWouldJump) {
    // 0.503 s of 220 Hz is not a whole number of periods: cut as it is, the end jumps to the start.
    const std::string tone = R"({"kind": "tone", "wave": "triangle", "freq": 220})";
    const std::vector<float> cut = Render(Clip(tone, R"(, "fade": [0, 0])", 0.503f));
    EXPECT_GT(Measure(cut, SAMPLE_RATE).seamJump, 3.0f);
    const std::vector<float> loop = Render(Clip(tone, R"(, "loop": true, "crossfade": 0.015)", 0.503f));
    const SoundMeasure m = Measure(loop, SAMPLE_RATE);
    EXPECT_LE(m.seamJump, 1.5f);
    EXPECT_LT(std::fabs(m.seamLevelDb), 3.0f);
}

TEST(SynthTest, TheLimiterHoldsPeaksAndLeavesQuietPartsAlone) {
    // A loud knock, then, once the limiter has let go, a quiet tone.
    const std::string layers = R"({"kind": "noise", "end": 0.05, "gain": 6}, {"kind": "tone", "freq": 300, "start": 0.4, "gain": -26})";
    const std::vector<float> loud = Render(Clip(layers, "", 1.0f));
    ASSERT_GT(Measure(loud, SAMPLE_RATE).peakDb, -3.0f);
    const std::vector<float> held = Render(Clip(layers, R"(, "limit": -9)", 1.0f));
    EXPECT_LE(Measure(held, SAMPLE_RATE).peakDb, -8.9f);
    const std::size_t from = SAMPLE_RATE / 2, to = SAMPLE_RATE * 9 / 10;
    float most = 0;
    for (std::size_t i = from; i < to; ++i) most = std::max(most, std::fabs(held[i] - loud[i]));
    EXPECT_LT(most, 0.005f);  // a tenth of the tone: the limiter has let go
}

TEST(SynthTest, ABellDiesAwayAndAVoiceSpeaksOnlyInItsSyllables) {
    const std::vector<float> bell = Render(Clip(R"({"kind": "bell", "freq": 600, "partials": [[1, 1, 0.2], [2.76, 0.5, 0.1]]})", "", 1.0f));
    const std::vector<float> levels = LevelsOverTime(bell, SAMPLE_RATE, 0.1f);
    for (std::size_t i = 1; i < levels.size(); ++i) EXPECT_LT(levels[i], levels[i - 1]) << i;

    const std::vector<float> voice = Render(Clip(
        R"({"kind": "voice", "freq": 180, "syllables": [{"t": 0.1, "d": 0.2, "vowel": "a"}, {"t": 0.5, "d": 0.2, "vowel": "o"}]})",
        "", 0.9f));
    const std::vector<float> v = LevelsOverTime(voice, SAMPLE_RATE, 0.05f);  // 50 ms steps
    EXPECT_LT(v[0], -80.0f);   // before the first syllable
    EXPECT_GT(v[3], -40.0f);   // 0.15-0.2 s: in it
    EXPECT_LT(v[8], -80.0f);   // 0.4-0.45 s: between them
    EXPECT_GT(v[11], -40.0f);  // 0.55-0.6 s: in the second
}

TEST(SoundMeasureTest, KnownSignalsMeasureWhatTheyAre) {
    std::vector<float> s(SAMPLE_RATE, 0.0f);
    for (std::size_t i = 0; i < s.size() / 2; ++i)
        s[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(i) / SAMPLE_RATE));
    const SoundMeasure m = Measure(s, SAMPLE_RATE);
    EXPECT_NEAR(m.peakDb, -6.02f, 0.05f);
    EXPECT_NEAR(m.loudnessDb, -9.03f, 0.3f);  // the silent half is gated out, all but its edge
    EXPECT_NEAR(m.weightedDb - m.loudnessDb, 0.7f, 0.2f);  // K-weighting lifts 1 kHz by about 0.7 dB
    EXPECT_NEAR(m.centroidHz, 1000.0f, 30.0f);
    EXPECT_NEAR(m.seconds, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace engine::synth
