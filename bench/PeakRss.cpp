// The peak resident memory from getrusage (POSIX; ru_maxrss is in KiB on Linux).
#include "PeakRss.h"

#include <sys/resource.h>

namespace bench
{

std::int64_t PeakRssKiB()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return static_cast<std::int64_t>(usage.ru_maxrss);
}

} // namespace bench
