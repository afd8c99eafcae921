// Behaviour every audio backend shares, run against the null backend, OpenAL on its null driver
// (sources play in real time to no output) and OpenAL asked for a device that is not there (it
// falls back to the null backend's clock). The device plays in real time, so the OpenAL kinds
// sleep through the time they let pass; margins cover its mixing period of about 23 ms.
#include "engine/audio/audio_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/openal/openal_audio_backend.h"
#include "platform/log/log.h"

namespace engine {
namespace {

struct BackendKind {
    const char* name;
    bool realTime;
    std::function<std::unique_ptr<AudioBackend>()> make;
    const char* logLine;  // the one line it says when made, or null
    friend void PrintTo(const BackendKind& kind, std::ostream* os) { *os << kind.name; }
};

std::unique_ptr<AudioBackend> OpenAl(std::string_view device) {
    // Before OpenAL reads its configuration: the machine's own sound card must not matter.
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    return std::make_unique<OpenAlAudioBackend>(device);
}

AudioClip Tone(const char* name, float seconds) {
    std::vector<float> s(static_cast<std::size_t>(seconds * 44100.0f));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = 0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
    return AudioClip(name, 44100, 1, std::move(s));
}

class AudioBackendContract : public ::testing::TestWithParam<BackendKind> {
protected:
    void SetUp() override {
        backend = GetParam().make();
        voice = backend->CreateVoice();
        ASSERT_NE(voice, NO_VOICE);
        backend->LoadClip(clip);
        backend->LoadClip(shortClip);
    }
    void TearDown() override {
        if (backend) backend->DestroyVoice(voice);
    }
    // Lets `seconds` pass as the game's frames would: the device runs on by itself, the clock is told.
    void Pass(float seconds) {
        constexpr float FRAME = 0.01f;
        for (float done = 0; done < seconds - 1e-6f; done += FRAME) {
            if (GetParam().realTime) std::this_thread::sleep_for(std::chrono::duration<float>(FRAME));
            backend->Update(FRAME);
        }
    }
    void PlayClip(const AudioClip& c, bool loop = false, float pitch = 1.0f) {
        backend->SetBuffer(voice, &c);
        backend->SetLooping(voice, loop);
        backend->SetPitch(voice, pitch);
        backend->Play(voice);
    }
    VoiceState State() const { return backend->GetState(voice); }

    AudioClip clip = Tone("tone", 0.30f);
    AudioClip shortClip = Tone("short", 0.12f);
    std::unique_ptr<AudioBackend> backend;
    VoiceId voice = NO_VOICE;
};

TEST_P(AudioBackendContract, AClipPlaysForItsLengthThenReadsStoppedAtTheStart) {
    EXPECT_EQ(State(), VoiceState::Stopped);
    PlayClip(clip);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.12f);
    EXPECT_EQ(State(), VoiceState::Playing);
    EXPECT_GT(backend->GetPosition(voice), 0.02f);
    EXPECT_LT(backend->GetPosition(voice), 0.25f);
    Pass(0.30f);
    EXPECT_EQ(State(), VoiceState::Stopped);
    EXPECT_EQ(backend->GetPosition(voice), 0.0f);
}

TEST_P(AudioBackendContract, PitchChangesHowLongAClipLasts) {
    struct Case {
        float pitch;
        float after;
        VoiceState expected;
    };
    // The 0.30 s clip: twice as fast it is over by 0.22 s; at half speed it still plays at 0.45 s.
    const Case cases[] = {{2.0f, 0.22f, VoiceState::Stopped},
                          {1.0f, 0.20f, VoiceState::Playing},
                          {0.5f, 0.45f, VoiceState::Playing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch);
        PlayClip(clip, false, c.pitch);
        Pass(c.after);
        EXPECT_EQ(State(), c.expected);
        backend->Stop(voice);
    }
}

TEST_P(AudioBackendContract, ALoopGoesRoundUntilLoopingIsTurnedOff) {
    PlayClip(shortClip, true);
    Pass(0.40f);  // more than three times round
    EXPECT_EQ(State(), VoiceState::Playing);
    EXPECT_LT(backend->GetPosition(voice), shortClip.length() + 1e-3f);
    backend->SetLooping(voice, false);
    Pass(0.25f);
    EXPECT_EQ(State(), VoiceState::Stopped);
}

TEST_P(AudioBackendContract, PauseHoldsThePositionAndResumeGoesOnFromIt) {
    PlayClip(clip);
    Pass(0.08f);
    backend->Pause(voice);
    EXPECT_EQ(State(), VoiceState::Paused);
    const float held = backend->GetPosition(voice);
    Pass(0.40f);  // longer than the clip: a paused voice does not end
    EXPECT_EQ(State(), VoiceState::Paused);
    EXPECT_NEAR(backend->GetPosition(voice), held, 1e-3f);
    backend->Resume(voice);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.10f);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.30f);
    EXPECT_EQ(State(), VoiceState::Stopped);
}

TEST_P(AudioBackendContract, PauseAndResumeDoNothingToAVoiceThatIsNotPlayingOrPaused) {
    backend->Pause(voice);
    EXPECT_EQ(State(), VoiceState::Stopped);
    backend->Resume(voice);
    EXPECT_EQ(State(), VoiceState::Stopped);
    PlayClip(shortClip);
    Pass(0.25f);
    backend->Resume(voice);  // ended: resuming does not start it again
    EXPECT_EQ(State(), VoiceState::Stopped);
    PlayClip(clip);
    backend->Resume(voice);  // playing: no effect
    EXPECT_EQ(State(), VoiceState::Playing);
}

TEST_P(AudioBackendContract, StopRewindsAndPlayAlwaysStartsFromTheBeginning) {
    PlayClip(clip);
    Pass(0.10f);
    backend->Stop(voice);
    EXPECT_EQ(State(), VoiceState::Stopped);
    EXPECT_EQ(backend->GetPosition(voice), 0.0f);

    // Play on a paused voice starts over rather than going on: the clip lasts its whole length again.
    PlayClip(clip);
    Pass(0.15f);
    backend->Pause(voice);
    backend->Play(voice);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.22f);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.25f);
    EXPECT_EQ(State(), VoiceState::Stopped);
}

TEST_P(AudioBackendContract, ANewBufferStopsTheVoiceAndNoBufferPlaysNothing) {
    PlayClip(clip);
    backend->SetBuffer(voice, &shortClip);
    EXPECT_EQ(State(), VoiceState::Stopped);
    backend->SetBuffer(voice, nullptr);
    backend->Play(voice);
    EXPECT_EQ(State(), VoiceState::Stopped);
    // The same buffer again leaves a playing voice alone.
    PlayClip(clip);
    backend->SetBuffer(voice, &clip);
    EXPECT_EQ(State(), VoiceState::Playing);
}

TEST_P(AudioBackendContract, ASilencedVoiceKeepsItsTime) {
    PlayClip(clip);
    backend->SetGain(voice, 0.0f);  // the player turned the sound off (-80 dB)
    Pass(0.12f);
    EXPECT_EQ(State(), VoiceState::Playing);
    Pass(0.30f);
    EXPECT_EQ(State(), VoiceState::Stopped);
}

TEST_P(AudioBackendContract, AReleasedClipLeavesTheVoiceThatHeldIt) {
    AudioClip passing = Tone("passing", 0.3f);
    backend->LoadClip(passing);
    PlayClip(passing);
    backend->ReleaseClip(passing);
    EXPECT_EQ(State(), VoiceState::Stopped);
    backend->Play(voice);
    EXPECT_EQ(State(), VoiceState::Stopped);
    // A clip that was never loaded is loaded when it is first given.
    AudioClip late = Tone("late", 0.3f);
    PlayClip(late);
    EXPECT_EQ(State(), VoiceState::Playing);
    backend->Stop(voice);
    backend->ReleaseClip(late);
}

TEST_P(AudioBackendContract, UnknownVoicesDoNothingAndReadStopped) {
    const VoiceId gone = backend->CreateVoice();
    backend->DestroyVoice(gone);
    for (VoiceId v : {NO_VOICE, gone, VoiceId{9999}}) {
        SCOPED_TRACE(v);
        backend->SetBuffer(v, &clip);
        backend->SetPitch(v, 2.0f);
        backend->Play(v);
        backend->Pause(v);
        backend->Resume(v);
        EXPECT_EQ(backend->GetState(v), VoiceState::Stopped);
        EXPECT_EQ(backend->GetPosition(v), 0.0f);
        backend->Stop(v);
        backend->DestroyVoice(v);
    }
    // The voice in use is untouched by all that.
    PlayClip(clip);
    EXPECT_EQ(State(), VoiceState::Playing);
}

TEST_P(AudioBackendContract, VoicesPlayOnTheirOwn) {
    const VoiceId other = backend->CreateVoice();
    PlayClip(clip);
    backend->SetBuffer(other, &shortClip);
    backend->Play(other);
    Pass(0.22f);
    EXPECT_EQ(backend->GetState(other), VoiceState::Stopped);
    EXPECT_EQ(State(), VoiceState::Playing);
    backend->DestroyVoice(other);
}

TEST_P(AudioBackendContract, SaysOnceWhetherItIsHeard) {
    backend.reset();
    platform::ScopedLogCapture log;
    backend = GetParam().make();
    voice = backend->CreateVoice();
    if (!GetParam().logLine) {
        EXPECT_TRUE(log.lines.empty());
        return;
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].level, platform::LogLevel::Info);
    EXPECT_EQ(log.lines[0].text, GetParam().logLine);
}

INSTANTIATE_TEST_SUITE_P(
    Backends, AudioBackendContract,
    ::testing::Values(
        BackendKind{"Null", false, [] { return std::make_unique<NullAudioBackend>(); }, nullptr},
        BackendKind{"OpenAlNullDriver", true, [] { return OpenAl({}); },
                    "Sound: the sound device outputs nowhere (OpenAL's null driver); the game runs silent"},
        BackendKind{"OpenAlWithoutADevice", false, [] { return OpenAl("Tarvonix: a device that is not there"); },
                    "Sound: the sound device 'Tarvonix: a device that is not there' could not be opened; the game "
                    "runs silent"}),
    [](const ::testing::TestParamInfo<BackendKind>& param) { return std::string(param.param.name); });

TEST(OpenAlAudioBackendTest, TheNullDriverIsSilentAndAMissingDeviceHasNoName) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    OpenAlAudioBackend nullDriver;
    EXPECT_TRUE(nullDriver.silent());
    EXPECT_EQ(nullDriver.deviceName(), "No Output");
    OpenAlAudioBackend missing("Tarvonix: a device that is not there");
    EXPECT_TRUE(missing.silent());
    EXPECT_EQ(missing.deviceName(), "");
}

}  // namespace
}  // namespace engine
