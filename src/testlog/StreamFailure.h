// The one way the core raises a failure of a file it writes: std::ios_base::failure with the
// text callers see, and nested in it the system's reason and the file's path.
#pragma once

#include <cstdio>
#include <ios>
#include <string>
#include <string_view>
#include <system_error>

namespace testreport
{

// Throws std::ios_base::failure with `text` and the stream error code.
[[noreturn]] void ThrowStreamFailure(const std::string& text);

// As above, with the reason nested (see ThrowWithReason) when `reason` is set.
[[noreturn]] void ThrowStreamFailure(const std::string& text, std::error_code reason,
                                     std::string_view path);

// Throws a copy of `failure` (its what() unchanged) that holds, for std::rethrow_if_nested,
// a std::filesystem::filesystem_error with the system's `reason` and the narrow `path` of the
// file concerned. Without a reason, `failure` alone.
[[noreturn]] void ThrowWithReason(const std::ios_base::failure& failure, std::error_code reason,
                                  std::string_view path);

// `text` followed by the stream's error indicator and ")", with the reason for the failure of
// the stdio call on `file` that returned EOF: `error`, errno as that call left it. `path` is
// the fragment's.
[[noreturn]] void ThrowStdioFailure(const char* text, std::FILE* file, int error,
                                    std::string_view path);

} // namespace testreport
