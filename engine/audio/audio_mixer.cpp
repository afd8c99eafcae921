/*
 * Keeps named parameters in a list searched by name, and remembers by index which one is the
 * group's level. Setting that parameter changes what gain returns from then on.
 */
#include "engine/audio/audio_mixer.h"

#include <cmath>

namespace engine {

bool AudioMixer::SetFloat(std::string_view name, float value) {
    for (auto& [n, v] : parameters_) {
        if (n == name) {
            v = value;
            return true;
        }
    }
    return false;
}

bool AudioMixer::GetFloat(std::string_view name, float* value) const {
    for (auto& [n, v] : parameters_) {
        if (n == name) {
            *value = v;
            return true;
        }
    }
    return false;
}

void AudioMixer::ExposeVolume(std::string name, float decibels) {
    for (std::size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].first == name) {
            parameters_[i].second = decibels;
            volumeIndex_ = static_cast<int>(i);
            return;
        }
    }
    Expose(std::move(name), decibels);
    // Expose appends, so the new parameter is the last. An index stays right when the list grows
    // and moves its entries.
    volumeIndex_ = static_cast<int>(parameters_.size()) - 1;
}

float AudioMixer::gain() const {
    if (volumeIndex_ < 0) return 1.0f;
    return DecibelsToGain(parameters_[static_cast<std::size_t>(volumeIndex_)].second);
}

float AudioMixer::DecibelsToGain(float decibels) {
    if (decibels <= -80.0f) return 0.0f;
    // 0 dB gives 1, and -20 dB gives 0.1.
    return std::pow(10.0f, decibels / 20.0f);
}

}  // namespace engine
