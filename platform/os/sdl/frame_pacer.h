// Caps the frame rate at the display's refresh rate whether or not the swap waits for vsync:
// after each presented frame the loop sleeps (never spins) until that frame's slot is over.
#pragma once

#include <chrono>

namespace platform {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // refreshHz <= 0 (unknown): 60.
    explicit FramePacer(int refreshHz = 60) { SetRefreshRate(refreshHz); }
    void SetRefreshRate(int refreshHz);
    Clock::duration period() const { return period_; }

    // Call once per frame, after presenting. Sleeps until the slot that began with the previous
    // call has run its period. A frame that ran late starts the next slot now: late frames are
    // not made up with a burst of short ones.
    void Wait();
    // The decision alone: how long to sleep at now, moving the slot on as Wait would.
    Clock::duration Next(Clock::time_point now);
    // Forget the last slot (after a sleep in WaitEvent, a pause, a minimized stretch).
    void Reset() { slotStart_ = {}; }

private:
    Clock::duration period_{};
    Clock::time_point slotStart_{};
};

}  // namespace platform
