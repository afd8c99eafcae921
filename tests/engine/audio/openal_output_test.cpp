// What OpenAL actually puts out, written to a file by its wave driver: a mono clip comes out the
// same on both sides (flat, never panned), at the voice's gain, and a stopped or paused voice
// goes quiet without a click. Each test needs OpenAL's configuration before anything else in the
// process opened a device; it skips when it finds another driver in place.
#include "engine/audio/openal/openal_audio_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "tests/support/test_platform.h"

namespace engine {
namespace {

struct Output {
    std::vector<float> left, right;
};

// The wave driver's file: 32-bit float frames, two channels, after a RIFF header with chunks.
Output ReadWave(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    Output out;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, &b[at + 4], 4);
        if (std::string(&b[at], 4) == "data") {
            const std::size_t frames = std::min<std::size_t>(size, b.size() - at - 8) / 8;
            for (std::size_t f = 0; f < frames; ++f) {
                float l = 0, r = 0;
                std::memcpy(&l, &b[at + 8 + f * 8], 4);
                std::memcpy(&r, &b[at + 8 + f * 8 + 4], 4);
                out.left.push_back(l);
                out.right.push_back(r);
            }
            break;
        }
        at += 8 + size;
    }
    return out;
}

AudioClip Sine(float seconds, float amplitude) {
    std::vector<float> s(static_cast<std::size_t>(seconds * 44100.0f));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
    return AudioClip("sine", 44100, 1, std::move(s));
}

class OpenAlOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.Write("alsoft.conf", "[general]\ndrivers=wave\nfrequency=44100\n[wave]\nfile=" + dir.path() + "/out.wav\n");
        ::setenv("ALSOFT_CONF", (dir.path() + "/alsoft.conf").c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    static void Sleep(float seconds) { std::this_thread::sleep_for(std::chrono::duration<float>(seconds)); }
    // Runs `play` on a fresh backend, closes it (which ends the file) and reads what came out.
    template <typename F>
    Output Record(F&& play) {
        {
            OpenAlAudioBackend backend;
            if (backend.deviceName() != "Wave File Writer") return {};
            play(backend);
        }
        return ReadWave(dir.path() + "/out.wav");
    }

    test_support::TempDir dir;
};

float Peak(const std::vector<float>& s) {
    float p = 0;
    for (float x : s) p = std::max(p, std::fabs(x));
    return p;
}

TEST_F(OpenAlOutputTest, AMonoClipComesOutFlatAtTheVoicesGain) {
    const AudioClip clip = Sine(0.3f, 0.5f);
    const Output out = Record([&](OpenAlAudioBackend& backend) {
        const VoiceId v = backend.CreateVoice();
        backend.SetBuffer(v, &clip);
        backend.Play(v);
        Sleep(0.5f);
        backend.SetGain(v, 0.5f);  // the mixer's level at -6 dB
        backend.Play(v);
        Sleep(0.5f);
    });
    if (out.left.empty()) GTEST_SKIP() << "OpenAL was configured before this test; run it on its own";
    ASSERT_EQ(out.left.size(), out.right.size());
    ASSERT_GT(out.left.size(), 37000u);
    float apart = 0;
    for (std::size_t i = 0; i < out.left.size(); ++i) apart = std::max(apart, std::fabs(out.left[i] - out.right[i]));
    EXPECT_LT(apart, 1e-5f);
    // The two plays, half a second apart: the second at half the level of the first.
    const std::size_t half = 17640;  // 0.4 s, between the two
    const float first = Peak({out.left.begin(), out.left.begin() + half});
    const float second = Peak({out.left.begin() + half, out.left.end()});
    EXPECT_GT(first, 0.1f);
    EXPECT_NEAR(second / first, 0.5f, 0.03f);
}

TEST_F(OpenAlOutputTest, StoppingOrPausingAVoiceMidwayDoesNotClick) {
    const AudioClip clip = Sine(1.0f, 0.5f);
    for (bool pause : {false, true}) {
        SCOPED_TRACE(pause ? "pause" : "stop");
        const Output out = Record([&](OpenAlAudioBackend& backend) {
            const VoiceId v = backend.CreateVoice();
            backend.SetBuffer(v, &clip);
            backend.Play(v);
            Sleep(0.3f);
            if (pause) backend.Pause(v);
            else backend.Stop(v);
            Sleep(0.3f);
        });
        if (out.left.empty()) GTEST_SKIP() << "OpenAL was configured before this test; run it on its own";
        // The steepest step of a 440 Hz sine at this level, with room for the device's resampling.
        const float sineStep = 2.0f * std::numbers::pi_v<float> * 440.0f / 44100.0f * Peak(out.left);
        float steepest = 0;
        for (std::size_t i = 1; i < out.left.size(); ++i)
            steepest = std::max(steepest, std::fabs(out.left[i] - out.left[i - 1]));
        EXPECT_LT(steepest, 1.5f * sineStep);
        EXPECT_GT(Peak(out.left), 0.1f);
        EXPECT_LT(std::fabs(out.left.back()), 1e-4f);
    }
}

}  // namespace
}  // namespace engine
