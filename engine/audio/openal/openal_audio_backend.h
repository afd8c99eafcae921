// The audio backend over a sound device, through OpenAL-soft. Every voice is one OpenAL source,
// listener-relative at the origin (a phone game's sounds are flat, never panned); each clip is
// uploaded once into its own buffer. Without a device (none found, or OpenAL's null driver) the
// game runs silent on the null backend's clock, so sounds still last as long as they would.
// A device cuts a source dead when it is stopped or paused, which clicks; here a voice that stops,
// pauses or starts over mid-sound hands its source to a short fade instead (the device ramps
// gain changes) and reads stopped or paused at once. One backend at a time: it makes its context
// the process's current one. Main loop only.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/null_audio_backend.h"

namespace engine {

class OpenAlAudioBackend final : public AudioBackend {
public:
    // Opens the named device, or the default one when the name is empty. Says once in the log
    // which device plays, or that the game runs silent; never fails.
    explicit OpenAlAudioBackend(std::string_view deviceName = {});
    ~OpenAlAudioBackend() override;
    OpenAlAudioBackend(const OpenAlAudioBackend&) = delete;
    OpenAlAudioBackend& operator=(const OpenAlAudioBackend&) = delete;

    // True when nothing is heard: no device, or a device that outputs nowhere.
    bool silent() const { return silent_; }
    // The device's name, empty without one.
    const std::string& deviceName() const { return deviceName_; }

    VoiceId CreateVoice() override;
    void DestroyVoice(VoiceId voice) override;
    void SetBuffer(VoiceId voice, const AudioClip* clip) override;
    void LoadClip(const AudioClip& clip) override;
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

private:
    using Clock = std::chrono::steady_clock;
    struct Voice {
        unsigned source = 0;        // 0: no device source, the clock voice stands in
        VoiceId clock = NO_VOICE;   // on the null backend, used when the device cannot play
        const AudioClip* clip = nullptr;
        bool onClock = true;        // which of the two plays the current clip
        bool alive = false;
        float pitch = 1.0f, gain = 1.0f;
        bool loop = false;
        // Paused, while the source still fades to silence before the device pauses it.
        bool pausing = false;
        float pausedAt = 0.0f;
        Clock::time_point pauseDue{};
    };
    // A source silenced by a stop, a new buffer or a new start, let run until its fade is over.
    struct Fading {
        unsigned source = 0;
        Clock::time_point due{};
    };
    struct Buffer {
        const AudioClip* clip = nullptr;
        unsigned id = 0;  // 0: the upload failed, the clip plays on the clock
    };

    Voice* Find(VoiceId voice);
    const Voice* Find(VoiceId voice) const;
    unsigned TakeSource();
    void Configure(unsigned source, const Voice& v);
    // Fades the voice's sounding source out and gives the voice a quiet one in its place.
    void FadeOut(Voice& v);
    bool Sounding(unsigned source) const;
    const Buffer* Upload(const AudioClip& clip);
    // Logs a failed device call once per call site, so a broken device does not flood the log.
    bool Check(const char* what);

    void* device_ = nullptr;   // ALCdevice
    void* context_ = nullptr;  // ALCcontext
    bool silent_ = true;
    std::string deviceName_;
    NullAudioBackend clock_;
    std::vector<Voice> voices_;    // VoiceId = index + 1; dead slots are reused
    std::vector<Buffer> buffers_;  // one per clip uploaded
    std::vector<unsigned> spare_;  // sources ready for a voice
    std::vector<Fading> fading_;
    std::vector<std::int16_t> scratch_;
    std::vector<std::string> reported_;
};

}  // namespace engine
