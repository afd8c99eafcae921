// The game's own small synthesizer: turns a clip's definition into mono samples. The same
// definition and seed always give the same samples, so every build makes the same sound.
#pragma once

#include <vector>

#include "engine/audio/synth/sound_definition.h"

namespace engine::synth {

inline constexpr int SAMPLE_RATE = 44100;

// Mono samples in -1..1 (a definition that is too loud can go beyond; the checks catch it).
// One-shots fade in and out; a loop's last sample runs on into its first without a seam.
std::vector<float> Render(const ClipDef& clip, int sampleRate = SAMPLE_RATE);

}  // namespace engine::synth
