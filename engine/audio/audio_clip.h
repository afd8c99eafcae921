// A sound held in memory: interleaved float samples at a sample rate, shared by the sources that play it.
#pragma once

#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int DEFAULT_SAMPLE_RATE = 44100;

    AudioClip() = default;
    // samples are interleaved, channels per frame; a trailing partial frame is dropped.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<float> samples);

    // A mono buffer of zeros lasting `seconds` (rounded to whole frames): stands in for a sound
    // until its real samples exist, so that everything timed by the clip's length already works.
    static AudioClip Silent(std::string name, float seconds, int sampleRate = DEFAULT_SAMPLE_RATE);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    const std::vector<float>& samples() const { return samples_; }
    int frames() const { return channels_ > 0 ? static_cast<int>(samples_.size()) / channels_ : 0; }
    // Seconds of playback at pitch 1.
    float length() const;

private:
    std::string name_;
    int sampleRate_ = DEFAULT_SAMPLE_RATE;
    int channels_ = 1;
    std::vector<float> samples_;
};

}  // namespace engine
