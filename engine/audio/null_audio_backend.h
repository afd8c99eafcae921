// The headless audio backend: no device, only the clock. Each playing voice moves through its
// buffer by real frame time × pitch, so lengths, loops and pauses behave as they would be heard.
#pragma once

#include <vector>

#include "engine/audio/audio_backend.h"

namespace engine {

class NullAudioBackend final : public AudioBackend {
public:
    NullAudioBackend();

    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void SetBuffer(VoiceId voice, const AudioClip* clip) override;
    // A voice that holds the clip lets go of it: it stops and has nothing to play.
    void ReleaseClip(const AudioClip& clip) override;
    void Play(VoiceId voice) override;
    void Stop(VoiceId voice) override;
    void Pause(VoiceId voice) override;
    void Resume(VoiceId voice) override;
    void SetPitch(VoiceId voice, float pitch) override;
    void SetGain(VoiceId voice, float gain) override;
    void SetLooping(VoiceId voice, bool loop) override;
    VoiceState GetState(VoiceId voice) const override;
    float GetPosition(VoiceId voice) const override;
    void Update(float unscaledDeltaTime) override;

    // What a device would have been told, for tests.
    const AudioClip* GetBuffer(VoiceId voice) const;
    float GetPitch(VoiceId voice) const;
    float GetGain(VoiceId voice) const;
    bool GetLooping(VoiceId voice) const;
    int voiceCount() const;

private:
    struct Voice {
        const AudioClip* clip = nullptr;
        double position = 0.0;  // seconds; double so that long loops do not drift
        float pitch = 1.0f;
        float gain = 1.0f;
        bool loop = false;
        bool alive = false;
        VoiceState state = VoiceState::Stopped;
    };
    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;

    std::vector<Voice> voices_;  // VoiceId = index + 1; dead slots are reused
};

}  // namespace engine
