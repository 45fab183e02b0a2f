// The monotonic clock that measures records' durations, replaceable by tests.
#pragma once

#include <testreport/Export.h>

#include <cstdint>

namespace testreport
{

// Microseconds of the process's monotonic clock (steady: never set back), or of the clock
// installed for tests.
std::int64_t MonotonicMicroseconds() noexcept;

// Replaces the clock for tests (null: the real clock again). Not for use while other
// threads read it. Exported, so that a test program reaches the clock that the shared
// library's records read; no public header declares it.
using MonotonicClockFunction = std::int64_t (*)() noexcept;
TESTREPORT_API void SetMonotonicClockForTesting(MonotonicClockFunction clock) noexcept;

} // namespace testreport
