/*
 * Converts between calendar dates and ticks of 100 nanoseconds counted from 0001-01-01, and reads
 * the system clock in that form. Both directions count years from March, so the leap day falls at
 * a year's end and one formula gives the month starts. NowTicks takes local wall time, and neither
 * the ticks nor the formatted text carry a time zone.
 */
#include "platform/clock/clock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace platform {

namespace {

// Days from 0001-01-01 to the given civil date (Howard Hinnant's days-from-civil, shifted).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March gives 0, 29 February gives 337 + 29 - 1 = 365.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t daysSince1970 = era * 146097 + static_cast<std::int64_t>(doe) - 719468;
    return daysSince1970 + 719162;  // 0001-01-01 .. 1970-01-01
}

}  // namespace

std::int64_t TicksFromCivil(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return ((days * 24 + hour) * 60 + minute) * 60 * kTicksPerSecond + static_cast<std::int64_t>(second) * kTicksPerSecond;
}

std::int64_t SystemClock::NowTicks() const {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // The broken-down time stops at whole seconds, so the fraction comes from the epoch time:
    // 123,456,789 ns adds 1,234,567 ticks.
    const auto sub = duration_cast<nanoseconds>(now.time_since_epoch()).count() % 1'000'000'000;
    return TicksFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec) +
           (sub < 0 ? 0 : sub / 100);
}

std::string FormatTicks(std::int64_t ticks) {
    char buf[32];
    const int n = FormatTicks(ticks, buf);
    return std::string(buf, static_cast<std::size_t>(n));
}

// Returns the length without the terminating null. For 0 ticks, z is 306, so yoe is 0, doy 306 and
// mp 10; that is day 1 of month 1, and the January correction lifts the year from 0 to 1:
// 0001-01-01T00:00:00.000.
int FormatTicks(std::int64_t ticks, char (&out)[32]) {
    std::int64_t days = ticks / (kTicksPerSecond * 86400);
    std::int64_t rest = ticks % (kTicksPerSecond * 86400);
    // civil-from-days, counted from 1970 again
    std::int64_t z = days - 719162 + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    // Anything below a millisecond is cut off, not rounded.
    const std::int64_t ms = rest / 10'000;
    const int n = std::snprintf(out, sizeof out, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lld",
                                static_cast<long long>(y), m, d, static_cast<long long>(ms / 3'600'000),
                                static_cast<long long>(ms / 60'000 % 60), static_cast<long long>(ms / 1000 % 60),
                                static_cast<long long>(ms % 1000));
    // snprintf reports the length it wanted, which may exceed the 31 characters that fit.
    return n < 0 ? 0 : std::min(n, 31);
}

}  // namespace platform
