// An audio mixer with exposed parameters in decibels; sources routed to it follow its volume.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class AudioMixer {
public:
    // Exposes a parameter with its initial value; only exposed parameters can be set.
    void Expose(std::string name, float value) { parameters_.emplace_back(std::move(name), value); }
    bool SetFloat(std::string_view name, float value);
    bool GetFloat(std::string_view name, float* value) const;

    // Exposes the parameter that is this group's level: every source routed here is scaled by
    // DecibelsToGain of its current value. Without one the group passes sound unchanged.
    void ExposeVolume(std::string name, float decibels);
    // The linear gain the group's level gives now.
    float gain() const;

    // The linear gain of a level in decibels; -80 dB and below is silence.
    static float DecibelsToGain(float decibels);

private:
    std::vector<std::pair<std::string, float>> parameters_;
    int volumeIndex_ = -1;  // into parameters_
};

}  // namespace engine
