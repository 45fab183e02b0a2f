// The running system's name and version, for the report's OPERATING SYSTEM row.
#pragma once

#include <string>

std::string OperatingSystemText();
