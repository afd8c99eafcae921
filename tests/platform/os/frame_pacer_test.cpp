// The frame cap's decisions on a made-up clock: frames no faster than the refresh rate, and a
// late frame never followed by a burst.
#include "platform/os/sdl/frame_pacer.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacerTest, UnknownRateIsSixtyHertz) {
    EXPECT_EQ(FramePacer(0).period(), FramePacer(60).period());
    EXPECT_EQ(FramePacer(-5).period(), FramePacer(60).period());
    using Ms = std::chrono::duration<double, std::milli>;
    EXPECT_NEAR(Ms(FramePacer(144).period()).count(), 6.944, 0.001);
}

TEST(FramePacerTest, FastFramesWaitForTheirSlotAndLateOnesStartAnew) {
    FramePacer pacer(50);  // 20 ms slots
    const Clock::time_point t0 = Clock::time_point{} + 1h;
    EXPECT_EQ(pacer.Next(t0), 0ms) << "the first frame has no slot to finish";
    EXPECT_EQ(pacer.Next(t0 + 5ms), 15ms) << "a 5 ms frame sleeps out its slot";
    EXPECT_EQ(pacer.Next(t0 + 20ms + 8ms), 12ms) << "slots follow each other, not the wake-ups";
    EXPECT_EQ(pacer.Next(t0 + 40ms + 35ms), 0ms) << "a late frame does not wait";
    EXPECT_EQ(pacer.Next(t0 + 75ms + 2ms), 18ms) << "and the next slot starts when it ended";
    pacer.Reset();
    EXPECT_EQ(pacer.Next(t0 + 10s), 0ms) << "after a reset, nothing owed";
}

TEST(FramePacerTest, ManyFramesRunAtTheRefreshRate) {
    FramePacer pacer(60);
    Clock::time_point now = Clock::time_point{} + 1h;
    const Clock::time_point start = now;
    for (int frame = 0; frame < 600; ++frame) {
        now += 3ms;  // the frame's work
        now += pacer.Next(now);
    }
    EXPECT_NEAR(std::chrono::duration<double>(now - start).count(), 10.0, 0.02) << "600 frames in ten seconds";
}

}  // namespace
}  // namespace platform
