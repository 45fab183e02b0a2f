// The process's peak resident memory.
#pragma once

#include <cstdint>

namespace bench
{

// The highest resident set size the process has had so far, in KiB.
std::int64_t PeakRssKiB();

} // namespace bench
