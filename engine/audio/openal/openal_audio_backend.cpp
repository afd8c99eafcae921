/*
 * Plays voices on OpenAL sources and falls back to clock_, which takes the same calls, for a voice
 * whose clip has no buffer on the device; onClock says which of the two is in charge. A sounding
 * source is never reused at once: FadeOut silences it, parks it in fading_ and gives the voice a
 * quiet one from spare_, and Update returns it to the spares when its time is up. Uploaded clips
 * stay in buffers_ until ReleaseClip. Because the ramps are finished in Update, it has to run
 * every frame.
 */
#include "engine/audio/openal/openal_audio_backend.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/audio_clip.h"
#include "platform/log/log.h"

namespace engine {

namespace {

ALCdevice* Device(void* p) { return static_cast<ALCdevice*>(p); }
ALCcontext* Context(void* p) { return static_cast<ALCcontext*>(p); }

const char* ErrorName(ALenum error) {
    switch (error) {
        case AL_INVALID_NAME: return "invalid name";
        case AL_INVALID_ENUM: return "invalid enum";
        case AL_INVALID_VALUE: return "invalid value";
        case AL_INVALID_OPERATION: return "invalid operation";
        case AL_OUT_OF_MEMORY: return "out of memory";
        default: return "unknown error";
    }
}

// Long enough for the device to have mixed the ramp to silence (one mixing period is about 21 ms).
constexpr auto FADE = std::chrono::milliseconds(50);
// Sources made at start for voices and fades, so that play never makes one.
constexpr int SPARE_SOURCES = 16;

// Rounds half away from zero, as lround does, without a library call per sample: a start
// converts a minute of sound.
std::int16_t ToPcm16(float sample) {
    // The clamp makes loud samples saturate instead of wrapping round. 0.5 becomes 16383.5, then
    // 16384 after adding 0.5 and cutting; -0.5 becomes -16384.
    const float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
    return static_cast<std::int16_t>(scaled >= 0.0f ? static_cast<int>(scaled + 0.5f) : static_cast<int>(scaled - 0.5f));
}

}  // namespace

// Each early return leaves device_ null. Voices then get no source, and SetBuffer leaves them on
// the clock.
OpenAlAudioBackend::OpenAlAudioBackend(std::string_view deviceName) {
    voices_.reserve(32);
    buffers_.reserve(64);
    const std::string wanted(deviceName);
    // A null name asks OpenAL for its default device.
    ALCdevice* device = alcOpenDevice(wanted.empty() ? nullptr : wanted.c_str());
    if (!device) {
        platform::Log::Info(wanted.empty() ? std::string("Sound: no sound device could be opened; the game runs silent")
                                           : "Sound: the sound device '" + wanted +
                                                 "' could not be opened; the game runs silent");
        return;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || alcMakeContextCurrent(context) != ALC_TRUE) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        platform::Log::Info("Sound: the sound device gave no context to play in; the game runs silent");
        return;
    }
    device_ = device;
    context_ = context;
    const ALCchar* name = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    // The first query belongs to an extension, so the plain device name is the fallback.
    if (!name || !name[0]) name = alcGetString(device, ALC_DEVICE_SPECIFIER);
    deviceName_ = name ? name : "";
    // OpenAL-soft's null driver plays in real time to nowhere: sources work, nothing is heard.
    if (deviceName_ == "No Output") {
        platform::Log::Info("Sound: the sound device outputs nowhere (OpenAL's null driver); the game runs silent");
    } else {
        silent_ = false;
        platform::Log::Info("Sound: playing on " + deviceName_);
    }
    // Flat sound: the listener stays at the origin and every source sits on it.
    alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
    alDistanceModel(AL_NONE);
    // Clears any older error, so that the first Check below judges only its own call.
    alGetError();
    spare_.reserve(64);
    fading_.reserve(64);
    for (int i = 0; i < SPARE_SOURCES; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // Stopping early is no failure, since TakeSource makes a source when the spares run out.
        if (!Check("making a sound source")) break;
        spare_.push_back(source);
    }
}

OpenAlAudioBackend::~OpenAlAudioBackend() {
    if (!device_) return;
    // Sources go before buffers, because OpenAL does not delete a buffer that a source still
    // holds. The context and then the device close last, since the deletes need them.
    for (Voice& v : voices_) {
        if (v.alive && v.source) alDeleteSources(1, &v.source);
    }
    for (Fading& f : fading_) alDeleteSources(1, &f.source);
    for (unsigned s : spare_) alDeleteSources(1, &s);
    for (Buffer& b : buffers_) {
        if (b.id) alDeleteBuffers(1, &b.id);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
}

// Reading the error also clears it, so a Check answers for everything since the last read. Callers
// that must judge a single call clear the error first. Each kind of failure is logged once.
bool OpenAlAudioBackend::Check(const char* what) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return true;
    if (std::find(reported_.begin(), reported_.end(), what) == reported_.end()) {
        reported_.emplace_back(what);
        platform::Log::Warning(std::string("Sound: ") + what + " failed (" + ErrorName(error) + ")");
    }
    return false;
}

OpenAlAudioBackend::Voice* OpenAlAudioBackend::Find(VoiceId voice) {
    if (voice == NO_VOICE || voice > voices_.size()) return nullptr;
    Voice& v = voices_[voice - 1];
    return v.alive ? &v : nullptr;
}

const OpenAlAudioBackend::Voice* OpenAlAudioBackend::Find(VoiceId voice) const {
    return const_cast<OpenAlAudioBackend*>(this)->Find(voice);
}

// Returns 0 when the device gives no more sources. A spare may still have gain 0 from its fade, so
// Configure must run on it before use.
unsigned OpenAlAudioBackend::TakeSource() {
    if (!spare_.empty()) {
        const unsigned source = spare_.back();
        spare_.pop_back();
        return source;
    }
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    return Check("making a sound source") ? source : 0;
}

// Sets everything a reused source could carry over from its last voice. The position relative to
// the listener and the zero rolloff keep the sound flat.
void OpenAlAudioBackend::Configure(unsigned source, const Voice& v) {
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source, AL_PITCH, std::max(v.pitch, 0.0f));
    alSourcef(source, AL_GAIN, std::max(v.gain, 0.0f));
    alSourcei(source, AL_LOOPING, v.loop ? AL_TRUE : AL_FALSE);
    Check("setting up a sound source");
}

// A paused source counts as not sounding, since it can be rewound without a click.
bool OpenAlAudioBackend::Sounding(unsigned source) const {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

// Leaves the voice with a source that is not playing and stands at its beginning. A source already
// quiet is just rewound; a sounding one is swapped for a spare that gets the voice's settings and
// the buffer of v.clip, so the clip must be up to date before the call.
void OpenAlAudioBackend::FadeOut(Voice& v) {
    // The pending pause belongs to the old source; left set, it would make Update pause the new
    // one.
    v.pausing = false;
    if (!v.source) return;
    if (!Sounding(v.source)) {
        alSourceRewind(v.source);
        return;
    }
    const unsigned fresh = TakeSource();
    if (!fresh) {
        alSourceRewind(v.source);  // no source to spare: cut it
        return;
    }
    alSourcef(v.source, AL_GAIN, 0.0f);
    // The old source plays on without sound until Update finds it due.
    fading_.push_back({v.source, Clock::now() + FADE});
    v.source = fresh;
    Configure(fresh, v);
    const Buffer* buffer = v.clip ? Upload(*v.clip) : nullptr;
    alSourcei(fresh, AL_BUFFER, buffer && buffer->id ? static_cast<ALint>(buffer->id) : 0);
    Check("giving a source its sound");
}

VoiceId OpenAlAudioBackend::CreateVoice() {
    // Each voice has a twin in clock_ that receives every setting, so a move to the clock needs no
    // catching up.
    Voice made{.clock = clock_.CreateVoice(), .alive = true};
    if (device_) {
        made.source = TakeSource();
        if (made.source) Configure(made.source, made);
    }
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].alive) {
            voices_[i] = made;
            return static_cast<VoiceId>(i + 1);
        }
    }
    voices_.push_back(made);
    return static_cast<VoiceId>(voices_.size());
}

void OpenAlAudioBackend::DestroyVoice(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->source) {
        // A voice that goes mid-sound fades like one that stops; its quiet source is kept for later.
        FadeOut(*v);
        // The source is quiet after FadeOut, which OpenAL requires before its buffer may change.
        // Without the detach a spare would keep the clip's buffer from being deleted.
        alSourcei(v->source, AL_BUFFER, 0);
        spare_.push_back(v->source);
    }
    clock_.DestroyVoice(v->clock);
    *v = Voice{};
}

// Finds the clip's entry by address or makes one, so ReleaseClip must come before another clip can
// take that address. An empty clip or a failed upload gets an entry with id 0, which is not tried
// again. The pointer returned is good only until buffers_ changes.
const OpenAlAudioBackend::Buffer* OpenAlAudioBackend::Upload(const AudioClip& clip) {
    for (const Buffer& b : buffers_) {
        if (b.clip == &clip) return &b;
    }
    Buffer made{.clip = &clip};
    if (device_ && clip.frames() > 0) {
        // Mono and stereo go up as they are; more channels are mixed down to mono.
        const int channels = clip.channels();
        const int outChannels = channels == 2 ? 2 : 1;
        const std::vector<float>& samples = clip.samples();
        const std::size_t frames = static_cast<std::size_t>(clip.frames());
        scratch_.resize(frames * static_cast<std::size_t>(outChannels));
        if (channels <= 2) {
            for (std::size_t i = 0; i < scratch_.size(); ++i) scratch_[i] = ToPcm16(samples[i]);
        } else {
            for (std::size_t f = 0; f < frames; ++f) {
                float sum = 0.0f;
                // Frame f starts at f × channels, so frame 2 of a six-channel clip starts at
                // sample 12. Dividing the sum by the channel count keeps the mix in range.
                for (int c = 0; c < channels; ++c) sum += samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                scratch_[f] = ToPcm16(sum / static_cast<float>(channels));
            }
        }
        alGetError();
        ALuint id = 0;
        alGenBuffers(1, &id);
        if (Check("making a sound buffer")) {
            alBufferData(id, outChannels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, scratch_.data(),
                         static_cast<ALsizei>(scratch_.size() * sizeof(std::int16_t)), clip.sampleRate());
            if (Check("uploading a sound")) {
                made.id = id;
            } else {
                alDeleteBuffers(1, &id);
            }
        }
    }
    buffers_.push_back(made);
    return &buffers_.back();
}

void OpenAlAudioBackend::LoadClip(const AudioClip& clip) { Upload(clip); }

void OpenAlAudioBackend::ReleaseClip(const AudioClip& clip) {
    auto it = std::find_if(buffers_.begin(), buffers_.end(), [&](const Buffer& b) { return b.clip == &clip; });
    if (it == buffers_.end()) return;
    for (Voice& v : voices_) {
        if (!v.alive || v.clip != &clip) continue;
        // The voice goes to its clock with nothing to play, until SetBuffer gives it another clip.
        clock_.SetBuffer(v.clock, nullptr);
        if (v.source) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
        }
        v.clip = nullptr;
        v.onClock = true;
    }
    if (it->id) {
        // Fading sources belong to no voice any more, so the loop above misses them, yet one of
        // them would block the delete.
        for (Fading& f : fading_) {
            ALint held = 0;
            alGetSourcei(f.source, AL_BUFFER, &held);
            if (static_cast<unsigned>(held) != it->id) continue;
            // The entry stays in fading_, and Update returns its source to the spares when it is
            // due.
            alSourceStop(f.source);
            alSourcei(f.source, AL_BUFFER, 0);
        }
        alDeleteBuffers(1, &it->id);
        Check("deleting a sound buffer");
    }
    buffers_.erase(it);
}

void OpenAlAudioBackend::SetBuffer(VoiceId voice, const AudioClip* clip) {
    Voice* v = Find(voice);
    if (!v || v->clip == clip) return;
    // Like the device's own sources: a new buffer stops what was playing.
    clock_.SetBuffer(v->clock, clip);
    // Set before FadeOut, which hands this clip's buffer to the fresh source.
    v->clip = clip;
    // The clock is in charge until the source has accepted the buffer, so a voice without a source
    // stays on it.
    v->onClock = true;
    if (!v->source) return;
    FadeOut(*v);
    const Buffer* buffer = clip ? Upload(*clip) : nullptr;
    // Needed after FadeOut too: a source that was only rewound still holds the old clip's buffer.
    alSourcei(v->source, AL_BUFFER, buffer && buffer->id ? static_cast<ALint>(buffer->id) : 0);
    // An uploaded clip plays on the source and one with id 0 runs on the clock. A null clip leaves
    // the source in charge with no buffer.
    if (Check("giving a source its sound")) v->onClock = clip && !(buffer && buffer->id);
}

void OpenAlAudioBackend::Play(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Play(v->clock);
        return;
    }
    // A source still sounding fades out while a quiet one starts from the beginning.
    FadeOut(*v);
    // A clip that ended inside a pause ramp left its source at gain 0, and FadeOut only rewinds
    // such a source, so the gain is put back here.
    alSourcef(v->source, AL_GAIN, std::max(v->gain, 0.0f));
    alSourcePlay(v->source);
    Check("playing a sound");
}

void OpenAlAudioBackend::Stop(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    // Both sides are stopped, whichever is in charge.
    clock_.Stop(v->clock);
    FadeOut(*v);
}

void OpenAlAudioBackend::Pause(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Pause(v->clock);
    } else if (GetState(voice) == VoiceState::Playing) {
        // Silence first; Update pauses the device's source once the ramp is heard out.
        v->pausedAt = GetPosition(voice);
        // Set after the position is read, because from here on GetPosition answers with pausedAt.
        v->pausing = true;
        v->pauseDue = Clock::now() + FADE;
        alSourcef(v->source, AL_GAIN, 0.0f);
    }
}

void OpenAlAudioBackend::Resume(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Resume(v->clock);
    } else if (GetState(voice) == VoiceState::Paused) {
        // The device ramps the gain up from the silence it last mixed, so going on fades in.
        alSourcef(v->source, AL_GAIN, std::max(v->gain, 0.0f));
        // Inside the ramp the source is still playing, so dropping the pause is enough;
        // alSourcePlay would start it again from the beginning.
        if (v->pausing) v->pausing = false;
        else alSourcePlay(v->source);
    }
}

void OpenAlAudioBackend::SetPitch(VoiceId voice, float pitch) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetPitch(v->clock, pitch);
    // Kept as given for Configure, which sets up the source that replaces this one after a fade.
    v->pitch = pitch;
    if (v->source) alSourcef(v->source, AL_PITCH, std::max(pitch, 0.0f));
}

void OpenAlAudioBackend::SetGain(VoiceId voice, float gain) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetGain(v->clock, gain);
    v->gain = gain;
    // AudioSystem::Render sends the gain every frame, which would break the silence of a pause
    // ramp. The stored value is applied by Resume or Update instead.
    if (v->source && !v->pausing) alSourcef(v->source, AL_GAIN, std::max(gain, 0.0f));
}

void OpenAlAudioBackend::SetLooping(VoiceId voice, bool loop) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetLooping(v->clock, loop);
    v->loop = loop;
    if (v->source) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

VoiceState OpenAlAudioBackend::GetState(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return VoiceState::Stopped;
    if (v->onClock) return clock_.GetState(v->clock);
    // The device still reports playing during the ramp, but for callers the pause has begun.
    if (v->pausing) return VoiceState::Paused;
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    // Covers a source that ended and one that was rewound or never played.
    return VoiceState::Stopped;
}

float OpenAlAudioBackend::GetPosition(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return 0.0f;
    if (v->onClock) return clock_.GetPosition(v->clock);
    // Held where it was paused: the source ran on, silent, through its fade.
    const VoiceState state = GetState(voice);
    if (state == VoiceState::Paused) return v->pausedAt;
    if (state == VoiceState::Stopped) return 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlAudioBackend::Update(float unscaledDeltaTime) {
    // Only voices on the clock need the frame's time; the device moves its sources by itself.
    clock_.Update(unscaledDeltaTime);
    if (!device_) return;
    const Clock::time_point now = Clock::now();
    for (Voice& v : voices_) {
        if (!v.alive || !v.pausing || now < v.pauseDue) continue;
        v.pausing = false;
        // The pause comes before the gain, or the end of the ramp could be heard.
        alSourcePause(v.source);
        alSourcef(v.source, AL_GAIN, std::max(v.gain, 0.0f));
    }
    // Faded sources go back to the spares, in place, so that a frame allocates nothing.
    std::size_t kept = 0;
    // Entries not yet due move to the front: if only the second of three is due, entries 0 and 2
    // end at 0 and 1. The write index never passes the one being read.
    for (Fading& f : fading_) {
        if (now < f.due) {
            fading_[kept++] = f;
            continue;
        }
        // Rewinding ends playback, which must happen before the buffer is detached.
        alSourceRewind(f.source);
        alSourcei(f.source, AL_BUFFER, 0);
        spare_.push_back(f.source);
    }
    fading_.resize(kept);
}

}  // namespace engine
