/*
 * Simulates playback as a position per voice that Update moves forward. The calls for play, stop,
 * pause and resume only change a voice's state, and Update is where a clip ends or wraps. Voices
 * live in reusable slots, and lookups go through Find, which turns an unknown id into null.
 */
#include "engine/audio/null_audio_backend.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.h"

namespace engine {

NullAudioBackend::NullAudioBackend() { voices_.reserve(32); }

NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) {
    // Ids run from 1 to the slot count, so id 3 is index 2. After its slot is reused, an old id
    // names the new voice.
    if (voice == NO_VOICE || voice > voices_.size()) return nullptr;
    Voice& v = voices_[voice - 1];
    return v.alive ? &v : nullptr;
}

const NullAudioBackend::Voice* NullAudioBackend::Find(VoiceId voice) const {
    // The non-const Find changes nothing, so the cast only saves a second copy of the lookup.
    return const_cast<NullAudioBackend*>(this)->Find(voice);
}

VoiceId NullAudioBackend::CreateVoice() {
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].alive) {
            // Replaces the whole slot, so no pitch, loop or position is left from its last owner.
            voices_[i] = Voice{.alive = true};
            return static_cast<VoiceId>(i + 1);
        }
    }
    voices_.push_back(Voice{.alive = true});
    return static_cast<VoiceId>(voices_.size());
}

void NullAudioBackend::DestroyVoice(VoiceId voice) {
    if (Voice* v = Find(voice)) *v = Voice{};
}

void NullAudioBackend::SetBuffer(VoiceId voice, const AudioClip* clip) {
    Voice* v = Find(voice);
    if (!v) return;
    // Like a device source: changing the buffer stops what was playing.
    if (v->clip != clip) {
        // Only for a different clip: setting the same one again leaves the voice playing where it
        // is.
        v->state = VoiceState::Stopped;
        v->position = 0.0;
    }
    v->clip = clip;
}

void NullAudioBackend::ReleaseClip(const AudioClip& clip) {
    for (Voice& v : voices_) {
        if (!v.alive || v.clip != &clip) continue;
        // Update reads the clip's length through this pointer, so it must be cleared before the
        // clip goes.
        v.clip = nullptr;
        v.state = VoiceState::Stopped;
        v.position = 0.0;
    }
}

void NullAudioBackend::Play(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    v->position = 0.0;
    // Nothing to play reads as a voice that ended at once.
    v->state = v->clip ? VoiceState::Playing : VoiceState::Stopped;
}

void NullAudioBackend::Stop(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    v->state = VoiceState::Stopped;
    v->position = 0.0;
}

void NullAudioBackend::Pause(VoiceId voice) {
    Voice* v = Find(voice);
    if (v && v->state == VoiceState::Playing) v->state = VoiceState::Paused;
}

void NullAudioBackend::Resume(VoiceId voice) {
    Voice* v = Find(voice);
    if (v && v->state == VoiceState::Paused) v->state = VoiceState::Playing;
}

void NullAudioBackend::SetPitch(VoiceId voice, float pitch) {
    // A device takes no negative rate; 0 holds the voice where it is.
    if (Voice* v = Find(voice)) v->pitch = std::max(pitch, 0.0f);
}

void NullAudioBackend::SetGain(VoiceId voice, float gain) {
    if (Voice* v = Find(voice)) v->gain = std::max(gain, 0.0f);
}

void NullAudioBackend::SetLooping(VoiceId voice, bool loop) {
    if (Voice* v = Find(voice)) v->loop = loop;
}

VoiceState NullAudioBackend::GetState(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->state : VoiceState::Stopped;
}

float NullAudioBackend::GetPosition(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? static_cast<float>(v->position) : 0.0f;
}

void NullAudioBackend::Update(float unscaledDeltaTime) {
    // Negative time counts as none, so a position never runs backwards.
    const double dt = std::max(unscaledDeltaTime, 0.0f);
    for (Voice& v : voices_) {
        if (!v.alive || v.state != VoiceState::Playing || !v.clip) continue;
        const double length = v.clip->length();
        // The position is in seconds of the recording, so pitch scales the step: 0.5 seconds at
        // pitch 2 moves it by 1.
        v.position += dt * v.pitch;
        if (v.position < length) continue;
        // An empty clip stops even when looping, because fmod by a length of 0 gives no number.
        if (v.loop && length > 0.0) {
            // Keeps the overshoot: 2.5 in a loop of 2 seconds goes on at 0.5, and a long frame may
            // pass several laps.
            v.position = std::fmod(v.position, length);
        } else {
            v.state = VoiceState::Stopped;
            v.position = 0.0;
        }
    }
}

const AudioClip* NullAudioBackend::GetBuffer(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->clip : nullptr;
}

float NullAudioBackend::GetPitch(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->pitch : 0.0f;
}

float NullAudioBackend::GetGain(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v ? v->gain : 0.0f;
}

bool NullAudioBackend::GetLooping(VoiceId voice) const {
    const Voice* v = Find(voice);
    return v && v->loop;
}

int NullAudioBackend::voiceCount() const {
    // Destroyed voices keep their slots, so the size of the list would count too many.
    return static_cast<int>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.alive; }));
}

}  // namespace engine
