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

std::int16_t ToPcm16(float sample) {
    const float clamped = std::clamp(sample, -1.0f, 1.0f);
    return static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
}

}  // namespace

OpenAlAudioBackend::OpenAlAudioBackend(std::string_view deviceName) {
    voices_.reserve(32);
    buffers_.reserve(64);
    const std::string wanted(deviceName);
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
    alGetError();
}

OpenAlAudioBackend::~OpenAlAudioBackend() {
    if (!device_) return;
    for (Voice& v : voices_) {
        if (v.alive && v.source) alDeleteSources(1, &v.source);
    }
    for (Buffer& b : buffers_) {
        if (b.id) alDeleteBuffers(1, &b.id);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(Context(context_));
    alcCloseDevice(Device(device_));
}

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

VoiceId OpenAlAudioBackend::CreateVoice() {
    Voice made{.clock = clock_.CreateVoice(), .alive = true};
    if (device_) {
        alGetError();
        ALuint source = 0;
        alGenSources(1, &source);
        if (Check("making a sound source")) {
            made.source = source;
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            Check("placing a sound source");
        }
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
        alSourceStop(v->source);
        alDeleteSources(1, &v->source);
        Check("deleting a sound source");
    }
    clock_.DestroyVoice(v->clock);
    *v = Voice{};
}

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
        clock_.SetBuffer(v.clock, nullptr);
        if (v.source) {
            alSourceStop(v.source);
            alSourcei(v.source, AL_BUFFER, 0);
        }
        v.clip = nullptr;
        v.onClock = true;
    }
    if (it->id) {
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
    v->clip = clip;
    v->onClock = true;
    if (!v->source) return;
    alSourceStop(v->source);
    const Buffer* buffer = clip ? Upload(*clip) : nullptr;
    alSourcei(v->source, AL_BUFFER, buffer && buffer->id ? static_cast<ALint>(buffer->id) : 0);
    if (Check("giving a source its sound")) v->onClock = clip && !(buffer && buffer->id);
}

void OpenAlAudioBackend::Play(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Play(v->clock);
        return;
    }
    // Rewind first: playing a source that is paused would go on from where it was held.
    alSourceRewind(v->source);
    alSourcePlay(v->source);
    Check("playing a sound");
}

void OpenAlAudioBackend::Stop(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.Stop(v->clock);
    if (v->source) alSourceRewind(v->source);
}

void OpenAlAudioBackend::Pause(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Pause(v->clock);
    } else if (GetState(voice) == VoiceState::Playing) {
        alSourcePause(v->source);
    }
}

void OpenAlAudioBackend::Resume(VoiceId voice) {
    Voice* v = Find(voice);
    if (!v) return;
    if (v->onClock) {
        clock_.Resume(v->clock);
    } else if (GetState(voice) == VoiceState::Paused) {
        alSourcePlay(v->source);
    }
}

void OpenAlAudioBackend::SetPitch(VoiceId voice, float pitch) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetPitch(v->clock, pitch);
    if (v->source) alSourcef(v->source, AL_PITCH, std::max(pitch, 0.0f));
}

void OpenAlAudioBackend::SetGain(VoiceId voice, float gain) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetGain(v->clock, gain);
    if (v->source) alSourcef(v->source, AL_GAIN, std::max(gain, 0.0f));
}

void OpenAlAudioBackend::SetLooping(VoiceId voice, bool loop) {
    Voice* v = Find(voice);
    if (!v) return;
    clock_.SetLooping(v->clock, loop);
    if (v->source) alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

VoiceState OpenAlAudioBackend::GetState(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return VoiceState::Stopped;
    if (v->onClock) return clock_.GetState(v->clock);
    ALint state = AL_STOPPED;
    alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return VoiceState::Playing;
    if (state == AL_PAUSED) return VoiceState::Paused;
    return VoiceState::Stopped;
}

float OpenAlAudioBackend::GetPosition(VoiceId voice) const {
    const Voice* v = Find(voice);
    if (!v) return 0.0f;
    if (v->onClock) return clock_.GetPosition(v->clock);
    if (GetState(voice) == VoiceState::Stopped) return 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(v->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void OpenAlAudioBackend::Update(float unscaledDeltaTime) { clock_.Update(unscaledDeltaTime); }

}  // namespace engine
