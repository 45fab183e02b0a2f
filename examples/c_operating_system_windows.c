/* The running system's version from RtlGetVersion, which, unlike GetVersionEx, is not
 * capped at the version the program declares itself compatible with. */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "c_operating_system.h"

#include <stdio.h>

typedef LONG(WINAPI* rtl_get_version_function)(OSVERSIONINFOW*);

void operating_system_text(char* buf, size_t cap)
{
    OSVERSIONINFOW info;
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    rtl_get_version_function get_version = NULL;
    ZeroMemory(&info, sizeof info);
    info.dwOSVersionInfoSize = sizeof info;
    if (ntdll)
        get_version =
            (rtl_get_version_function)(void (*)(void))GetProcAddress(ntdll, "RtlGetVersion");
    if (!get_version || get_version(&info) != 0)
    {
        snprintf(buf, cap, "Windows");
        return;
    }
    snprintf(buf, cap, "Windows %lu.%lu (build %lu, x64)", (unsigned long)info.dwMajorVersion,
             (unsigned long)info.dwMinorVersion, (unsigned long)info.dwBuildNumber);
}
