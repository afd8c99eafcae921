// Numbers that tell how a clip will sound without listening to it: level, loudness, what its
// ends and its loop seam do, and where its energy sits in the spectrum.
#pragma once

#include <span>
#include <vector>

namespace engine::synth {

struct SoundMeasure {
    float seconds = 0;
    float peakDb = -120;       // dBFS of the largest sample
    float loudnessDb = -120;   // gated RMS, dBFS: 50 ms windows within 20 dB of the loudest
    float crestDb = 0;         // peak over loudness
    // The same gated loudness after the K-weighting of broadcast loudness meters (highs count a
    // few dB more, the deepest lows less): how loud it is to the ear, for balancing by family.
    float weightedDb = -120;
    // Ends (one-shots): the first and last samples, and how fast the edges rise: the peak of
    // the outer 1 ms over the peak of the outer 6 ms (a 3–5 ms fade keeps it well under 1).
    float firstSample = 0, lastSample = 0;
    float startRise = 0, endFall = 0;
    // Loop seam: the jump from the last sample to the first over the largest jump within 2 ms
    // on either side, and the level of the last 50 ms against the first 50 ms (dB; long enough
    // to hold a period of any flutter).
    float seamJump = 0;
    float seamLevelDb = 0;
    // Spectrum of the gated part: centre of mass, share of energy under 150 Hz and above 5 kHz.
    float centroidHz = 0;
    float lowShare = 0;
    float highShare = 0;
};

SoundMeasure Measure(std::span<const float> samples, int sampleRate);

// Level in dBFS of each `stepSeconds` stretch, from the start: the clip's envelope.
std::vector<float> LevelsOverTime(std::span<const float> samples, int sampleRate, float stepSeconds);
// Share of the clip's energy in each octave band, the first centred on 63 Hz, the last on 16 kHz.
std::vector<float> OctaveShares(std::span<const float> samples, int sampleRate);

}  // namespace engine::synth
