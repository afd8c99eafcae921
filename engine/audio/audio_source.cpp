/*
 * Binds a component to its scene's AudioSystem and drives the one backend voice it gets there.
 * Awake tries to bind quietly and Play tries again with an error; until one succeeds the other
 * calls do nothing or read as stopped. The public fields reach the backend only through
 * ApplySettings.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "platform/log/log.h"

namespace engine {

AudioSource::~AudioSource() {
    // The system holds a plain pointer to this source. If the system goes first it clears system_,
    // so either may be destroyed before the other.
    if (system_) system_->Unregister(*this);
}

// A source may be made before its scene's system is installed: only playing without one is a fault.
void AudioSource::Awake() { Bind(false); }

bool AudioSource::Bind(bool report) {
    if (system_) return true;
    AudioSystem* system = AudioSystem::Of(scene());
    if (!system) {
        // Logged once for each source, so that repeated plays do not flood the log.
        if (report && !reportedNoSystem_) {
            reportedNoSystem_ = true;
            platform::Log::Error("AudioSource on '" + gameObject().name() + "' found no AudioSystem in its scene");
        }
        return false;
    }
    system_ = system;
    voice_ = system->Register(*this);
    return true;
}

void AudioSource::ApplySettings(AudioBackend& backend) const {
    backend.SetPitch(voice_, pitch);
    backend.SetLooping(voice_, loop);
    // A volume of 0.5 through a group at -20 dB gives 0.5 × 0.1 = 0.05.
    backend.SetGain(voice_, volume * (outputMixer ? outputMixer->gain() : 1.0f));
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        platform::Log::Warning("Can not play a disabled audio source");
        return;
    }
    if (!Bind(true)) return;
    AudioBackend& backend = system_->backend();
    if (!clip) {
        backend.Stop(voice_);
        return;
    }
    // The settings go in before Play, so the first samples already have the right pitch and gain.
    backend.SetBuffer(voice_, clip);
    ApplySettings(backend);
    backend.Play(voice_);
}

void AudioSource::Stop() {
    if (system_) system_->backend().Stop(voice_);
}

void AudioSource::Pause() {
    if (system_) system_->backend().Pause(voice_);
}

void AudioSource::UnPause() {
    if (!system_) return;
    // Settings changed while paused are heard from the moment it goes on.
    if (system_->backend().GetState(voice_) == VoiceState::Paused) ApplySettings(system_->backend());
    system_->backend().Resume(voice_);
}

bool AudioSource::isPlaying() const {
    return system_ && system_->backend().GetState(voice_) == VoiceState::Playing;
}

bool AudioSource::isPaused() const {
    return system_ && system_->backend().GetState(voice_) == VoiceState::Paused;
}

float AudioSource::time() const { return system_ ? system_->backend().GetPosition(voice_) : 0.0f; }

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
