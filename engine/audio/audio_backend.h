// The device side of sound: voices that play a clip's samples with pitch, gain and loop. The
// null backend runs headless; a backend over a real device plugs in behind the same calls.
#pragma once

#include <cstdint>

namespace engine {

class AudioClip;

using VoiceId = std::uint32_t;
inline constexpr VoiceId NO_VOICE = 0;

enum class VoiceState { Stopped, Playing, Paused };

// Every call with an unknown voice (NO_VOICE, or one destroyed) does nothing and reads as a
// stopped voice at position 0. Main loop only.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    virtual VoiceId CreateVoice() = 0;
    virtual void DestroyVoice(VoiceId voice) = 0;

    // The clip must stay alive while a voice holds it. A backend that uploads samples to the
    // device may keep them per clip until ReleaseClip.
    virtual void SetBuffer(VoiceId voice, const AudioClip* clip) = 0;
    // Uploads the clip now, so that its first play costs the frame nothing; the upload is kept
    // until ReleaseClip. A backend without a device has nothing to do.
    virtual void LoadClip(const AudioClip& /*clip*/) {}
    virtual void ReleaseClip(const AudioClip& /*clip*/) {}

    // Play starts the buffer from its beginning, whatever the voice was doing.
    virtual void Play(VoiceId voice) = 0;
    // Stop rewinds to the beginning.
    virtual void Stop(VoiceId voice) = 0;
    // Pause holds the position of a playing voice; Resume goes on from it. Each does nothing to
    // a voice in another state.
    virtual void Pause(VoiceId voice) = 0;
    virtual void Resume(VoiceId voice) = 0;

    virtual void SetPitch(VoiceId voice, float pitch) = 0;  // playback rate, 1 = as recorded
    virtual void SetGain(VoiceId voice, float gain) = 0;    // linear, 0 = silent
    virtual void SetLooping(VoiceId voice, bool loop) = 0;

    // A non-looping voice that reached the end of its buffer reads as stopped at position 0.
    virtual VoiceState GetState(VoiceId voice) const = 0;
    virtual float GetPosition(VoiceId voice) const = 0;  // seconds into the buffer

    // Once per frame with the real seconds that passed; the game's pause does not stop sound.
    virtual void Update(float unscaledDeltaTime) = 0;
};

}  // namespace engine
