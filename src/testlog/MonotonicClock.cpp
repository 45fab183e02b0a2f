// The monotonic clock of records' durations.
#include "testlog/MonotonicClock.h"

#include <atomic>
#include <chrono>

namespace testreport
{
namespace
{

std::atomic<MonotonicClockFunction> g_TestClock{nullptr};

} // namespace

std::int64_t MonotonicMicroseconds() noexcept
{
    // Loaded once, so the pointer tested is the pointer called.
    if (const MonotonicClockFunction clock = g_TestClock.load(std::memory_order_acquire))
        return clock();
    using namespace std::chrono;
    // The epoch is arbitrary; only differences between readings mean anything.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SetMonotonicClockForTesting(MonotonicClockFunction clock) noexcept
{
    // Pairs with the acquire load: whatever the installing thread prepared beforehand is visible
    // to the clock's callers.
    g_TestClock.store(clock, std::memory_order_release);
}

} // namespace testreport
