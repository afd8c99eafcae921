/*
 * Links a scene's frame to the backend and keeps the list of sources bound to it. Sources join
 * through Register, which gives them a voice, and leave through Unregister; Input moves time on
 * and Render pushes the settings of every source.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>

#include "engine/audio/audio_source.h"
#include "platform/log/log.h"

namespace engine {

namespace {

}  // namespace

AudioSystem::AudioSystem(AudioBackend& backend) : backend_(backend) { sources_.reserve(64); }

AudioSystem::~AudioSystem() {
    // The scene may be gone already, so the pointer is checked together with its serial before it
    // is used.
    if (scene_ && Scene::IsLive(scene_, sceneSerial_)) scene_->RemoveSystem(*this);
    // Sources that outlive the system go silent instead of reaching a backend through a dead system.
    for (AudioSource* source : sources_) {
        // Cleared by hand because Unregister would erase from the list this loop walks.
        backend_.DestroyVoice(source->voice_);
        source->system_ = nullptr;
        source->voice_ = NO_VOICE;
    }
}

bool AudioSystem::Install(Scene& scene) {
    if (scene_) {
        platform::Log::Error("AudioSystem is already installed in a scene");
        return false;
    }
    if (Of(scene)) {
        platform::Log::Error("The scene already has an AudioSystem");
        return false;
    }
    scene_ = &scene;
    sceneSerial_ = scene.serial();
    scene.RegisterSystem(*this);
    return true;
}

AudioSystem* AudioSystem::Of(const Scene& scene) { return scene.GetSystem<AudioSystem>(); }

VoiceId AudioSystem::Register(AudioSource& source) {
    sources_.push_back(&source);
    return backend_.CreateVoice();
}

void AudioSystem::Unregister(AudioSource& source) {
    backend_.DestroyVoice(source.voice_);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
    source.system_ = nullptr;
    source.voice_ = NO_VOICE;
}

void AudioSystem::Input(Scene& scene) {
    if (&scene != scene_) return;
    backend_.Update(scene.time().unscaledDeltaTime);
}

void AudioSystem::Render(Scene& scene) {
    if (&scene != scene_) return;
    // Sent each frame without looking for changes, so a new mixer level is heard without another
    // Play.
    for (const AudioSource* source : sources_) source->ApplySettings(backend_);
}

}  // namespace engine
