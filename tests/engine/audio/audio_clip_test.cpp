// Checks AudioClip's length from its frames and the silent stand-in buffers.
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using engine::AudioClip;

TEST(AudioClipTest, SilentClipsLastTheirLength) {
    const float lengths[] = {0.55f, 0.3f, 1.25f, 3.5f, 0.0f};
    for (float seconds : lengths) {
        const AudioClip clip = AudioClip::Silent("s", seconds);
        EXPECT_NEAR(clip.length(), seconds, 0.5f / AudioClip::DEFAULT_SAMPLE_RATE) << seconds;
        EXPECT_EQ(clip.channels(), 1);
        EXPECT_TRUE(std::all_of(clip.samples().begin(), clip.samples().end(), [](float s) { return s == 0.0f; }));
    }
    const AudioClip low = AudioClip::Silent("low", 0.5f, 8000);
    EXPECT_EQ(low.frames(), 4000);
    EXPECT_EQ(low.name(), "low");
}

TEST(AudioClipTest, LengthCountsFramesNotSamples) {
    // 3 stereo frames at 2 Hz, with one stray sample that is not a whole frame.
    const AudioClip stereo("stereo", 2, 2, std::vector<float>(7, 0.25f));
    EXPECT_EQ(stereo.frames(), 3);
    EXPECT_EQ(stereo.samples().size(), 6u);
    EXPECT_FLOAT_EQ(stereo.length(), 1.5f);
}

}  // namespace
