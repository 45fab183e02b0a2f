// The one way the test log raises a stream failure.
#pragma once

#include <string>

namespace testreport
{

// Throws std::ios_base::failure with `text` and the stream error code.
[[noreturn]] void ThrowStreamFailure(const std::string& text);

} // namespace testreport
