/*
 * Sleeps out the rest of each frame's slot, counted from one stored start time that zero marks as
 * unset.
 */
#include "platform/os/sdl/frame_pacer.h"

#include <thread>

namespace platform {

void FramePacer::SetRefreshRate(int refreshHz) {
    const int hz = refreshHz > 0 ? refreshHz : 60;
    period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
}

FramePacer::Clock::duration FramePacer::Next(Clock::time_point now) {
    if (slotStart_ == Clock::time_point{}) {
        slotStart_ = now;
        return Clock::duration::zero();
    }
    const Clock::time_point end = slotStart_ + period_;
    if (now >= end) {
        slotStart_ = now;
        return Clock::duration::zero();
    }
    // Counts from the planned end, not the wake-up time, so an oversleep shortens the next sleep
    // instead of adding drift.
    slotStart_ = end;
    return end - now;
}

void FramePacer::Wait() {
    const Clock::duration sleep = Next(Clock::now());
    if (sleep > Clock::duration::zero()) std::this_thread::sleep_for(sleep);
}

}  // namespace platform
