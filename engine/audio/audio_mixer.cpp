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

float AudioMixer::DecibelsToGain(float decibels) {
    if (decibels <= -80.0f) return 0.0f;
    return std::pow(10.0f, decibels / 20.0f);
}

}  // namespace engine
