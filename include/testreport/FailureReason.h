// The system's reason that the library keeps beside the fixed text of a failure it raises.
#pragma once

#include <testreport/Export.h>

#include <exception>
#include <string>

namespace testreport
{

// ": <the system's reason> (<the file's path>)", in UTF-8, when the library nested that
// reason in `failure` (a std::filesystem::filesystem_error that std::rethrow_if_nested
// reaches; a std::system_error gives the reason alone); empty when it holds none. Append it
// to failure.what() to show a person the whole failure. Never throws.
TESTREPORT_API std::string FailureReason(const std::exception& failure) noexcept;

} // namespace testreport
