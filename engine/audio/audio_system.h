// The scene's sound: advances the audio backend by real time each frame and hands it every
// source's pitch, loop and volume × mixer level. One per scene; a source finds its scene's
// system through AudioSystem::Of, so nothing needs to be passed to the components.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/core/scene.h"

namespace engine {

class AudioSource;

class AudioSystem final : public SceneSystem {
public:
    // The backend must outlive the system.
    explicit AudioSystem(AudioBackend& backend);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // Adds the system to the scene's frame and makes it the one Of(scene) returns. The scene keeps
    // a plain pointer to it, so the system must outlive the scene's last Tick. Fails with a log
    // line when this system already serves a scene or the scene already has one.
    bool Install(Scene& scene);
    // The system installed in a live scene, or null.
    static AudioSystem* Of(const Scene& scene);

    AudioBackend& backend() const { return backend_; }

    // Input (before Update): the backend moves on by the frame's real seconds, so what Update
    // reads (a clip that ended) covers the time since the previous frame; the game's pause
    // does not hold sound. Render (after LateUpdate): settings changed this frame reach the
    // backend.
    void Input(Scene& scene) override;
    void Render(Scene& scene) override;

private:
    friend class AudioSource;
    VoiceId Register(AudioSource& source);
    void Unregister(AudioSource& source);

    AudioBackend& backend_;
    Scene* scene_ = nullptr;
    std::uint64_t sceneSerial_ = 0;
    std::vector<AudioSource*> sources_;
};

}  // namespace engine
