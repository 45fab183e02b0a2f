// The running system's name and version, as a report's OPERATING SYSTEM row shows it.
#pragma once

#include <testreport/Export.h>

#include <string>

namespace testreport
{

// "Linux 6.1.0-18-amd64 (x86_64)" or "Windows 10.0 (build 19045, x64)": the system's
// name, its version and the machine. Pass it to CTestSuiteLog::SetOSVersion. Never fails;
// a system that cannot be asked gives "unknown" (POSIX) or "Windows".
TESTREPORT_API std::string OperatingSystemText();

} // namespace testreport
