// Copying a file into a directory.
#pragma once

#include <baseutil/Export.h>
#include <baseutil/SafeString.h>
#include <baseutil/StringView.h>

#include <cstdint>
#include <optional>

enum ECopyFailType : std::uint32_t
{
    COPY_FAIL_THROW = 0,        // a failure throws CZKRunTimeException
    COPY_FAIL_RETURN_EMPTY = 1, // a failure returns an empty optional
};

// Copies `source` into `destinationDir` under its own file name, replacing a file of that
// name, and returns the destination's full path.
BASEUTIL_API std::optional<CSafeString>
ZkCopyFile(basic_sv_wrap<char> source, basic_sv_wrap<char> destinationDir, ECopyFailType onFailure);
