// The game scene plays through the audio backend it is given, with the clips it is given, and
// hands every clip to the backend before the first frame and back when it goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/render/screen.h"
#include "game/effects/sound_fx.h"
#include "game/foundation/game_manager.h"
#include "platform/log/log.h"
#include "game/scene/game_scene.h"
#include "game/scene/scene_values.h"
#include "game/scene/sound_bank.h"
#include "tests/support/test_platform.h"

namespace game {
namespace {

// The null backend, counting what the scene uploads and lets go of.
class CountingBackend final : public engine::AudioBackend {
public:
    engine::VoiceId CreateVoice() override { return inner.CreateVoice(); }
    void DestroyVoice(engine::VoiceId v) override { inner.DestroyVoice(v); }
    void SetBuffer(engine::VoiceId v, const engine::AudioClip* c) override { inner.SetBuffer(v, c); }
    // Only counts. The clip is not passed on to the inner backend, while ReleaseClip below both
    // counts and passes on, so the two totals can be compared at the end of a scene.
    void LoadClip(const engine::AudioClip&) override { ++loaded; }
    void ReleaseClip(const engine::AudioClip& c) override {
        ++released;
        inner.ReleaseClip(c);
    }
    void Play(engine::VoiceId v) override { inner.Play(v); }
    void Stop(engine::VoiceId v) override { inner.Stop(v); }
    void Pause(engine::VoiceId v) override { inner.Pause(v); }
    void Resume(engine::VoiceId v) override { inner.Resume(v); }
    void SetPitch(engine::VoiceId v, float p) override { inner.SetPitch(v, p); }
    void SetGain(engine::VoiceId v, float g) override { inner.SetGain(v, g); }
    void SetLooping(engine::VoiceId v, bool l) override { inner.SetLooping(v, l); }
    engine::VoiceState GetState(engine::VoiceId v) const override { return inner.GetState(v); }
    float GetPosition(engine::VoiceId v) const override { return inner.GetPosition(v); }
    void Update(float dt) override { inner.Update(dt); }

    // Public, because the tests read voiceCount, GetBuffer and GetGain from it, which this class
    // does not forward.
    engine::NullAudioBackend inner;
    int loaded = 0;
    int released = 0;
};

TEST(GameSceneAudioTest, TheSceneSoundsThroughTheBackendAndClipsItIsGiven) {
    test_support::TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(1080, 1920);
    std::string error;
    // The bank is owned here and the scene gets only a raw pointer to it, so it is declared before
    // the scene and goes after it.
    const std::unique_ptr<SoundBank> sounds = SoundBank::Load(platform.resources, &error);
    ASSERT_NE(sounds, nullptr) << error;
    // Declared outside the block below, so that its counters can still be read once the scene is
    // gone.
    CountingBackend backend;
    {
        GameScene game(platform.scene(), {.audioBackend = &backend, .sounds = sounds.get()});
        const int clips = static_cast<int>(sounds->entries().size());
        EXPECT_EQ(backend.loaded, clips);
        EXPECT_EQ(backend.inner.voiceCount(), scene_values::SOUND_SOURCES);
        platform.scene().Tick(1.0f / 60.0f);

        SoundFX& fx = *game.refs().soundFX;
        // Addresses are compared, not contents: the effects must point at the bank's own clips,
        // and a copy with the same samples would fail.
        EXPECT_EQ(fx.buttonSound, &sounds->button);
        EXPECT_EQ(fx.monsterSound[15], &sounds->monster[15]);
        fx.PlayButtonSound();
        // audioNum is read after the play, when it is the index of the source that carries the
        // button's clip. A later play may use another source, so the reference is taken at once
        // and kept for the gain check below.
        const engine::AudioSource& source = *fx.audio[static_cast<std::size_t>(fx.audioNum)];
        EXPECT_EQ(backend.inner.GetBuffer(source.voice()), &sounds->button);
        EXPECT_EQ(backend.inner.GetState(source.voice()), engine::VoiceState::Playing);
        // The sound switch reaches this backend's voices too.
        game.refs().gameManager->SetSfxVolume(false);
        // The switch gets one frame before the gain is read.
        platform.scene().Tick(1.0f / 60.0f);
        EXPECT_EQ(backend.inner.GetGain(source.voice()), 0.0f);
        // No clip may be let go of while the scene is up. Together with the check after the block,
        // this places every release in the scene's end.
        EXPECT_EQ(backend.released, 0);
    }
    // The backend outlives the scene: it was told to let go of every clip.
    EXPECT_EQ(backend.released, backend.loaded);
}

TEST(GameSceneAudioTest, WithoutClipsTheSceneRendersItsOwn) {
    test_support::TestPlatform platform;
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(1080, 1920);
    CountingBackend backend;
    // The sounds option is left out and so stays null, which makes the scene produce its own
    // clips. They still go to the given backend, as the loaded count below shows.
    GameScene game(platform.scene(), {.audioBackend = &backend});
    const SoundFX& fx = *game.refs().soundFX;
    // An assertion and not an expectation, since the next line reads element 0.
    ASSERT_EQ(fx.rubberSound.size(), 3u);
    EXPECT_GT(fx.rubberSound[0]->length(), 0.1f);
    EXPECT_GT(backend.loaded, 40);
}

TEST(GameSceneAudioTest, ASceneWhoseSoundsCannotBeHadRunsSilentAndSaysWhy) {
    test_support::TempDir empty;  // no sound definitions in it
    test_support::TestPlatform platform(empty.path());
    platform.prefs.SetInt("first_start", 0);
    platform.session.screen().SetResolution(1080, 1920);
    // The capture has to stand before the scene, because the message is logged while the scene is
    // being built.
    platform::ScopedLogCapture log;
    GameScene game(platform.scene());
    EXPECT_TRUE(log.Contains("The sound definition sound/rubber.json is missing from " + empty.path() + "."));
    const SoundFX& fx = *game.refs().soundFX;
    EXPECT_TRUE(fx.rubberSound.empty());
    // The button's clip is still there to be dereferenced, only with zero frames, while the list
    // of rubber sounds is left with no entries at all.
    EXPECT_EQ(fx.buttonSound->frames(), 0);
}

}  // namespace
}  // namespace game
