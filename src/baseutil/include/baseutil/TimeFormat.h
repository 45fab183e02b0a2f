// Time points in 100-nanosecond ticks, and their formatting as local time.
#pragma once

#include <baseutil/Export.h>
#include <baseutil/SafeString.h>

#include <chrono>
#include <cstdint>
#include <ratio>

// The 100-nanosecond ticks of a second.
inline constexpr std::int64_t kZkTicksPerSecond = 10000000;

using ZkTimePoint =
    std::chrono::time_point<std::chrono::system_clock,
                            std::chrono::duration<std::int64_t, std::ratio<1, kZkTicksPerSecond>>>;

// Formats `time` as local time with strftime conversions in the C locale. "%#x" is the
// English long date without a leading zero on the day, e.g. "Friday, May 17, 2024".
BASEUTIL_API CSafeString TimeToString(const char* format, ZkTimePoint time);
BASEUTIL_API CSafeString CurrentTimeToString(const char* format);
