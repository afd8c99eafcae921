/*
 * Builds clips with a rate and channel count of at least 1 and only whole frames of samples, so
 * length has no zero to divide by.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cmath>

namespace engine {

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples)
    : name_(std::move(name)), sampleRate_(std::max(sampleRate, 1)), channels_(std::max(channels, 1)),
      samples_(std::move(samples)) {
    // Seven samples in two channels keep 7 - 7 % 2 = 6.
    samples_.resize(samples_.size() - samples_.size() % static_cast<std::size_t>(channels_));
}

AudioClip AudioClip::Silent(std::string name, float seconds, int sampleRate) {
    const int rate = std::max(sampleRate, 1);
    // Half a second at 44100 gives 22050 frames; negative seconds give none.
    const long frames = std::lround(std::max(seconds, 0.0f) * static_cast<double>(rate));
    return AudioClip(std::move(name), rate, 1, std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
}

float AudioClip::length() const {
    return static_cast<float>(static_cast<double>(frames()) / static_cast<double>(sampleRate_));
}

}  // namespace engine
