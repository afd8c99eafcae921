// A component that plays one clip at a time through its scene's AudioSystem, with its own pitch,
// volume and loop, routed through a mixer group whose level scales it.
#pragma once

#include "engine/audio/audio_backend.h"
#include "engine/core/component.h"

namespace engine {

class AudioClip;
class AudioMixer;
class AudioSystem;

class AudioSource : public Component {
public:
    AudioSource() = default;
    ~AudioSource() override;

    const AudioClip* clip = nullptr;
    float pitch = 1.0f;   // playback rate: 2 plays twice as fast and ends in half the time
    float volume = 1.0f;  // linear, before the mixer group's level
    bool loop = false;
    AudioMixer* outputMixer = nullptr;  // none: heard at volume alone

    // Plays clip from its start with the fields as they are now; later changes to pitch, volume,
    // loop or the group's level are heard from the end of the frame they were made in. Without a
    // clip the source goes silent. A source that is not active and enabled does not play.
    void Play();
    // Stop rewinds; Pause holds the position and UnPause goes on from it (nothing if not paused).
    void Stop();
    void Pause();
    void UnPause();
    // False once a non-looping clip played to its end, after Stop, and while paused.
    bool isPlaying() const;
    // Paused with a position held (UnPause goes on from it).
    bool isPaused() const;
    // Playback position in seconds into the clip. It hides Component::time() on purpose, as the
    // source's own clock; the frame clock stays reachable as scene().time().
    float time() const;

    // The backend voice this source drives (NO_VOICE until it found the scene's AudioSystem).
    VoiceId voice() const { return voice_; }

    void Awake() override;
    // A source whose object goes inactive, or that is disabled, stops.
    void OnDisable() override;

private:
    friend class AudioSystem;
    bool Bind(bool report);
    void ApplySettings(AudioBackend& backend) const;

    AudioSystem* system_ = nullptr;
    VoiceId voice_ = NO_VOICE;
    bool reportedNoSystem_ = false;
};

}  // namespace engine
