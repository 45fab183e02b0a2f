/* The running system's name and version from uname. */
#define _POSIX_C_SOURCE 200809L

#include "c_operating_system.h"

#include <stdio.h>
#include <sys/utsname.h>

void operating_system_text(char* buf, size_t cap)
{
    struct utsname name;
    if (uname(&name) != 0)
    {
        snprintf(buf, cap, "unknown");
        return;
    }
    snprintf(buf, cap, "%s %s (%s)", name.sysname, name.release, name.machine);
}
