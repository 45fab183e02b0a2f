// The running system's name and version from uname.
#include "OperatingSystem.h"

#include <sys/utsname.h>

std::string OperatingSystemText()
{
    utsname name{};
    if (::uname(&name) != 0)
        return "unknown";
    return std::string(name.sysname) + " " + name.release + " (" + name.machine + ")";
}
