// Checks AudioSource on the null backend through a real scene: clips end after length / pitch of
// real time, loops go on, pause holds the position, Stop rewinds, the mixer's level scales the
// voice, and sources find (and outlive) their scene's AudioSystem.
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/core/scene.h"
#include "platform/log/log.h"

namespace {

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::AudioSystem;
using engine::NullAudioBackend;
using engine::Scene;

// Simulated time per Tick. As a float it is slightly above 1/60, so a length divided by it can
// land just under a whole number of frames, which the frame arithmetic below has to allow for.
constexpr float FRAME = 1.0f / 60.0f;

class AudioSourceTest : public ::testing::Test {
protected:
    // Installing here means every source a test makes finds its system at once; the lifetime tests
    // further down avoid this fixture to get other orders.
    AudioSourceTest() { audio.Install(scene); }

    // The source keeps the clip's address, not a copy, so callers need a named clip that stays
    // alive while it plays; a temporary would dangle after this call.
    AudioSource& MakeSource(const AudioClip& clip, float pitch = 1.0f) {
        AudioSource& source = scene.CreateObject("Speaker").AddComponent<AudioSource>();
        source.clip = &clip;
        source.pitch = pitch;
        return source;
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) scene.Tick(FRAME);
    }
    // Rounds to the nearest frame, because a plain cast would drop a whole frame when the quotient
    // lands just below an integer. Run(0.25f) is 15 frames and Run(0.1f) is 6.
    void Run(float seconds) { RunFrames(static_cast<int>(std::lround(seconds / FRAME))); }

    NullAudioBackend backend;
    // Holds a reference to the backend, so the backend has to be declared above it: it is built
    // first and destroyed after the system.
    AudioSystem audio{backend};
    Scene scene;  // last, so it goes first and its sources leave a live system
};

struct EndCase {
    float length;
    float pitch;
    float timeScale;  // 0: the game is paused, which must not hold sound
};

TEST_F(AudioSourceTest, NonLoopingClipEndsAfterLengthOverPitchOfRealTime) {
    // Expected playing times are 0.5, 0.5, 0.6, 0.5 and 0.6 s. The last two would differ if
    // timeScale slowed or stopped the sound.
    const EndCase cases[] = {{0.5f, 1.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {0.3f, 0.5f, 1.0f}, {0.5f, 1.0f, 0.0f},
                             {0.9f, 1.5f, 0.25f}};
    for (const EndCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "length " << c.length << " pitch " << c.pitch << " timeScale "
                                          << c.timeScale);
        scene.time().timeScale = c.timeScale;
        const AudioClip clip = AudioClip::Silent("beep", c.length);
        AudioSource& source = MakeSource(clip, c.pitch);
        source.Play();
        ASSERT_TRUE(source.isPlaying());

        const double heardFor = c.length / c.pitch;
        // A frame count that is surely before the end. For 0.5 s the quotient is just under 30, so
        // floor gives 29 and this gives 28; the three extra frames below then reach 31, past the
        // end at 30.
        const int lastPlayingFrame = static_cast<int>(std::floor(heardFor / FRAME)) - 1;
        RunFrames(lastPlayingFrame);
        EXPECT_TRUE(source.isPlaying());
        // The position is in seconds of clip, not of real time, so pitch multiplies it: 28 frames
        // at pitch 2 stand at about 0.933 s. The time scale has no part in the sum.
        EXPECT_NEAR(source.time(), lastPlayingFrame * FRAME * c.pitch, 1e-4);
        RunFrames(3);  // at least one whole frame past the end
        EXPECT_FALSE(source.isPlaying());
        // A clip that ends by itself rewinds just as Stop does, so exactly zero is expected rather
        // than the clip's length.
        EXPECT_EQ(source.time(), 0.0f);
    }
}

TEST_F(AudioSourceTest, LoopKeepsPlayingAndWrapsUntilLoopIsTurnedOff) {
    const AudioClip clip = AudioClip::Silent("hum", 0.5f);
    AudioSource& source = MakeSource(clip);
    source.loop = true;
    source.Play();
    // 132 frames cover 2.2 s; four passes of 0.5 s take 2.0 s, which leaves the position at 0.2 s.
    Run(2.2f);  // four and a bit lengths
    EXPECT_TRUE(source.isPlaying());
    EXPECT_NEAR(source.time(), 0.2f, 1e-3f);

    // Turning loop off while playing takes effect at the end of the frame: the current pass ends.
    source.loop = false;
    // From 0.2 s this reaches 0.45 s, still inside the current pass. The 0.1 s after it would
    // reach 0.55 s, so the voice ends instead of wrapping.
    Run(0.25f);
    EXPECT_TRUE(source.isPlaying());
    Run(0.1f);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndUnPauseGoesOnFromIt) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    Run(0.3f);
    source.Pause();
    EXPECT_FALSE(source.isPlaying());
    const float held = source.time();
    EXPECT_NEAR(held, 0.3f, 1e-4f);
    Run(2.0f);  // longer than the clip: a paused voice neither moves nor ends
    EXPECT_FALSE(source.isPlaying());
    // Compared exactly: a paused voice must not gain even a rounding error while frames go by.
    EXPECT_EQ(source.time(), held);

    source.UnPause();
    EXPECT_TRUE(source.isPlaying());
    Run(0.5f);
    EXPECT_NEAR(source.time(), held + 0.5f, 1e-4f);
    Run(0.25f);  // 1.05 s heard in all
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PauseAndUnPauseDoNothingToAStoppedSource) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& source = MakeSource(clip);
    // UnPause resumes only a paused voice; on one that was never played it must not act as Play.
    source.UnPause();
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    source.Stop();
    // Pausing after Stop must not leave a paused state behind, or the UnPause that follows would
    // start the clip again.
    source.Pause();
    source.UnPause();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
}

TEST_F(AudioSourceTest, StopRewindsAndPlayStartsOverFromTheBeginning) {
    const AudioClip clip = AudioClip::Silent("voice", 0.5f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    Run(0.3f);
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_EQ(source.time(), 0.0f);
    Run(0.1f);
    EXPECT_FALSE(source.isPlaying());

    source.Play();
    Run(0.4f);  // a full length from now, not what was left
    EXPECT_TRUE(source.isPlaying());
    source.Play();  // playing again restarts
    EXPECT_EQ(source.time(), 0.0f);
    // Without the restart the voice would be at 0.8 s of a 0.5 s clip by now. The next 0.15 s
    // brings the new pass to 0.55 s, past its end.
    Run(0.4f);
    EXPECT_TRUE(source.isPlaying());
    Run(0.15f);
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PlayWithoutAClipSilencesTheSource) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    // The voice is still sounding the old clip here, so Play has to silence it and not merely
    // return early on a null clip.
    source.clip = nullptr;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, PitchChangedWhilePlayingIsHeardFromTheEndOfTheFrame) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    Run(0.5f);
    // Set between frames, as if after the render: the next frame still runs at the old rate.
    source.pitch = 2.0f;
    RunFrames(12);
    // One frame at pitch 1 and eleven at pitch 2 give 0.5 + 0.0167 + 0.3667 = 0.8833 s. Had the
    // new pitch applied at once, the result would be one frame's worth higher, far outside the
    // tolerance.
    EXPECT_NEAR(source.time(), 0.5f + FRAME + 11 * FRAME * 2.0f, 1e-4f);
    RunFrames(6);  // 0.117 s of clip left, 0.058 s at pitch 2
    EXPECT_FALSE(source.isPlaying());
}

struct GainCase {
    float decibels;
    float gain;
};

TEST(AudioMixerTest, DecibelsToGain) {
    // Gain is 10^(dB/20), except that -80 dB and below count as full silence. The formula alone
    // would give 0.0001 at -80, which the 1e-5 tolerance tells apart from 0.
    const GainCase cases[] = {{-80.0f, 0.0f}, {-120.0f, 0.0f}, {0.0f, 1.0f},
                              {-6.0206f, 0.5f}, {-20.0f, 0.1f}, {20.0f, 10.0f}};
    for (const GainCase& c : cases) EXPECT_NEAR(AudioMixer::DecibelsToGain(c.decibels), c.gain, 1e-5f) << c.decibels;
}

TEST(AudioMixerTest, OnlyTheVolumeParameterSetsTheGroupGain) {
    AudioMixer mixer;
    // Exposed before the volume and at the silent level, so a mixer that took its gain from
    // whichever parameter came first would fail.
    mixer.Expose("Reverb", -80.0f);
    EXPECT_EQ(mixer.gain(), 1.0f);
    mixer.ExposeVolume("SFXVolume", 0.0f);
    EXPECT_EQ(mixer.gain(), 1.0f);
    EXPECT_TRUE(mixer.SetFloat("SFXVolume", -80.0f));
    EXPECT_EQ(mixer.gain(), 0.0f);
    // Raising the other parameter to 0 dB must not bring the muted group back.
    EXPECT_TRUE(mixer.SetFloat("Reverb", 0.0f));
    EXPECT_EQ(mixer.gain(), 0.0f);
    float value = 1.0f;
    EXPECT_TRUE(mixer.GetFloat("SFXVolume", &value));
    EXPECT_EQ(value, -80.0f);
    // Setting a name that was not exposed reports failure instead of adding the parameter.
    EXPECT_FALSE(mixer.SetFloat("Music", 0.0f));
}

TEST_F(AudioSourceTest, VoiceGainIsVolumeTimesTheMixerLevel) {
    AudioMixer mixer;
    mixer.ExposeVolume("SFXVolume", 0.0f);
    const AudioClip clip = AudioClip::Silent("voice", 5.0f);
    AudioSource& routed = MakeSource(clip);
    routed.volume = 0.5f;
    routed.outputMixer = &mixer;
    AudioSource& direct = MakeSource(clip);
    direct.volume = 0.8f;
    routed.Play();
    direct.Play();
    // No frame has run yet, so Play itself must hand the gain to the voice; otherwise the first
    // frame would sound at a wrong level. A source without a mixer uses its volume alone.
    EXPECT_FLOAT_EQ(backend.GetGain(routed.voice()), 0.5f);
    EXPECT_FLOAT_EQ(backend.GetGain(direct.voice()), 0.8f);

    // Sound off: silent, yet still playing, so it is heard again when sound comes back.
    mixer.SetFloat("SFXVolume", -80.0f);
    // A mixer change reaches voices that are already playing during the scene's next tick, not
    // inside SetFloat.
    RunFrames(1);
    EXPECT_EQ(backend.GetGain(routed.voice()), 0.0f);
    EXPECT_TRUE(routed.isPlaying());
    EXPECT_FLOAT_EQ(backend.GetGain(direct.voice()), 0.8f);

    mixer.SetFloat("SFXVolume", -6.0206f);
    RunFrames(1);
    EXPECT_NEAR(backend.GetGain(routed.voice()), 0.25f, 1e-5f);
}

TEST_F(AudioSourceTest, TheSceneHasOneAudioSystem) {
    EXPECT_EQ(AudioSystem::Of(scene), &audio);
    Scene other;
    EXPECT_EQ(AudioSystem::Of(other), nullptr);

    // Both refused installs below log a message, which is captured here so it can be checked.
    platform::ScopedLogCapture log;
    NullAudioBackend secondBackend;
    AudioSystem second(secondBackend);
    // The two refusals differ: here the scene is taken, and below the system is. Neither may
    // disturb the existing pairing or half-install anything.
    EXPECT_FALSE(second.Install(scene));
    EXPECT_FALSE(audio.Install(other));
    EXPECT_EQ(AudioSystem::Of(scene), &audio);
    EXPECT_EQ(AudioSystem::Of(other), nullptr);
    EXPECT_TRUE(log.Contains("The scene already has an AudioSystem"));
    EXPECT_TRUE(log.Contains("AudioSystem is already installed in a scene"));
}

TEST(AudioSystemLifetimeTest, ASourceMadeBeforeTheSystemFindsItWhenItPlays) {
    NullAudioBackend lateBackend;
    AudioSystem late(lateBackend);
    Scene lateScene;
    AudioSource& source = lateScene.CreateObject("Speaker").AddComponent<AudioSource>();
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    source.clip = &clip;
    {
        platform::ScopedLogCapture log;
        source.Play();
        // The second attempt fails in the same way but must not log again, so a source played
        // every frame does not flood the log.
        source.Play();
        EXPECT_FALSE(source.isPlaying());
        EXPECT_EQ(log.Count("AudioSource on 'Speaker' found no AudioSystem in its scene"), 1);
    }
    late.Install(lateScene);
    // The source has to look for the system again on Play; the earlier failure must not be
    // remembered as final.
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(lateBackend.GetBuffer(source.voice()), &clip);
}

TEST_F(AudioSourceTest, AnInactiveSourceStopsAndDoesNotPlay) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& source = MakeSource(clip);
    source.Play();
    source.gameObject().SetActive(false);
    // No tick has run, so deactivating the object must stop the voice at once.
    EXPECT_FALSE(source.isPlaying());

    platform::ScopedLogCapture log;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    EXPECT_TRUE(log.Contains("Can not play a disabled audio source"));

    // Made active again first, so that the disabled component alone is what blocks the next Play.
    source.gameObject().SetActive(true);
    source.SetEnabled(false);
    source.Play();
    EXPECT_FALSE(source.isPlaying());
}

TEST_F(AudioSourceTest, DestroyedSourcesGiveTheirVoiceBack) {
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource& kept = MakeSource(clip);
    AudioSource& gone = MakeSource(clip);
    // Sources take their voice when they are added to a scene with a system, before any Play.
    EXPECT_EQ(backend.voiceCount(), 2);
    scene.Destroy(gone.gameObject());
    // The tick lets the destruction take effect before the voices are counted.
    RunFrames(1);
    EXPECT_EQ(backend.voiceCount(), 1);
    kept.Play();
    RunFrames(1);  // the system no longer reaches the destroyed source
    EXPECT_TRUE(kept.isPlaying());
}

TEST(AudioSystemLifetimeTest, SourcesThatOutliveTheSystemGoSilent) {
    // Declared outside the block, the reverse of the fixture's order, so the system and its
    // backend are destroyed while the source lives on.
    Scene scene;
    const AudioClip clip = AudioClip::Silent("voice", 1.0f);
    AudioSource* source = nullptr;
    {
        NullAudioBackend backend;
        AudioSystem audio(backend);
        audio.Install(scene);
        source = &scene.CreateObject("Speaker").AddComponent<AudioSource>();
        source->clip = &clip;
        source->Play();
        ASSERT_TRUE(source->isPlaying());
    }
    EXPECT_EQ(AudioSystem::Of(scene), nullptr);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->voice(), engine::NO_VOICE);
    // With no system or backend left, Stop and time must work from the source's own state and not
    // reach through the old voice.
    source->Stop();
    EXPECT_EQ(source->time(), 0.0f);
}

}  // namespace
