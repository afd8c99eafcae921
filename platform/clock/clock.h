// Wall clocks the game reads: local time in ticks of 100 ns since 1 January of year 1.
// A headless run drives a manual clock from the frame count, so that runs repeat.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

constexpr std::int64_t kTicksPerSecond = 10'000'000;

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowTicks() const = 0;  // local time
};

class SystemClock final : public Clock {
public:
    std::int64_t NowTicks() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t ticks) : ticks_(ticks) {}
    std::int64_t NowTicks() const override { return ticks_; }
    void Set(std::int64_t ticks) { ticks_ = ticks; }

private:
    std::int64_t ticks_;
};

// The ticks of a civil date and time (proleptic Gregorian, no time zone).
std::int64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second);
// "2026-12-23T02:15:00.000" for a tick count.
std::string FormatTicks(std::int64_t ticks);
// The same into a buffer, for callers in the frame loop; returns the length written.
int FormatTicks(std::int64_t ticks, char (&out)[32]);

}  // namespace platform
