// The exported operating-system text, read through the platform layer.
#include <testreport/OperatingSystem.h>

#include "platform/platform.h"

namespace testreport
{

std::string OperatingSystemText()
{
    return platform::OperatingSystemText();
}

} // namespace testreport
