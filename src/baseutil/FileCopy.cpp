// ZkCopyFile: copy a file into a directory, by exception or by empty result on failure.
#include <baseutil/Exceptions.h>
#include <baseutil/FileCopy.h>

#include "platform/platform.h"

#include <string>
#include <system_error>

namespace platform = testreport::platform;

// The platform copy reports failure as an error code, which is turned here into the form the
// caller chose. Only COPY_FAIL_RETURN_EMPTY yields nullopt; any other value throws.
std::optional<CSafeString> ZkCopyFile(basic_sv_wrap<char> source,
                                      basic_sv_wrap<char> destinationDir, ECopyFailType onFailure)
{
    std::string destination;
    const std::error_code error =
        platform::CopyFileInto(source.view(), destinationDir.view(), destination);
    if (!error)
        return CSafeString(basic_sv_wrap<char>(destination));
    if (onFailure == COPY_FAIL_RETURN_EMPTY)
        return std::nullopt;
    const std::string message =
        "Cannot copy file " + std::string(source.view()) + ": " + error.message();
    // std::runtime_error keeps its own copy of the text, so the local message may be destroyed
    // during unwinding.
    throw CZKRunTimeException(message.c_str());
}
