// The thread-local last error text and the fixed texts of the result codes.
#include "capi/ErrorState.h"

#include "capi/TextArgs.h"
#include "platform/platform.h"

#include <testreport/FailureReason.h>
#include <testreport/SwitchNotices.h>

#include <exception>
#include <string>
#include <vector>

namespace capi = testreport::capi;

namespace testreport::capi
{
namespace
{

thread_local std::string t_LastError;
thread_local bool t_LastErrorLost = false;

constexpr const char* kLostText = "out of memory while recording the error";

} // namespace

// Every text stored here is UTF-8, as tr_last_error promises: what is not (a path's bytes
// quoted by a system message, say) keeps its well-formed parts and gets U+FFFD for the rest.
int RecordFailure(int code, const char* text) noexcept
{
    try
    {
        t_LastError = WellFormedUtf8(text ? text : "");
        t_LastErrorLost = false;
    }
    catch (...)
    {
        t_LastErrorLost = true;
    }
    return code;
}

int RecordFailure(int code, const char* function, const char* text) noexcept
{
    try
    {
        t_LastError = WellFormedUtf8(std::string(function) + ": " + (text ? text : ""));
        t_LastErrorLost = false;
    }
    catch (...)
    {
        t_LastErrorLost = true;
    }
    return code;
}

int RecordFileFailure(int code, const std::exception& failure) noexcept
{
    try
    {
        return RecordFailure(code, (failure.what() + testreport::FailureReason(failure)).c_str());
    }
    catch (...)
    {
        return RecordFailure(code, failure.what());
    }
}

int RecordNarrowFailure(int code, const char* text) noexcept
{
    try
    {
        return RecordFailure(code, Utf8Message(text).c_str());
    }
    catch (...)
    {
        return RecordFailure(code, text);
    }
}

} // namespace testreport::capi

extern "C" const char* tr_last_error(void) noexcept
{
    return capi::t_LastErrorLost ? capi::kLostText : capi::t_LastError.c_str();
}

extern "C" const char* tr_last_warning(void) noexcept
{
    thread_local std::string t_Warnings;
    try
    {
        // Taken before the old text goes, so that a lack of memory loses no notice but the
        // ones in hand.
        const std::vector<std::string> notices = testreport::TakeSwitchNotices();
        t_Warnings.clear();
        for (const std::string& notice : notices)
        {
            if (!t_Warnings.empty())
                t_Warnings += '\n';
            t_Warnings += capi::Utf8Message(notice.c_str());
        }
    }
    catch (...)
    {
        t_Warnings.clear();
    }
    return t_Warnings.c_str();
}

extern "C" const char* tr_error_str(int code) noexcept
{
    switch (code)
    {
    case TR_OK:
        return "no error";
    case TR_EINVAL:
        return "invalid argument";
    case TR_ENOMEM:
        return "out of memory";
    case TR_EIO:
        return "file read or write failed";
    case TR_EDOCUMENTS:
        return "Documents folder not found";
    case TR_ETEMPDIR:
        return "temporary directory not created";
    case TR_ECONVERT:
        return "text conversion failed";
    case TR_ERANGE:
        return "no such test";
    case TR_EBUSY:
        return "the run is still alive";
    case TR_ENOENT:
        return "no run here";
    case TR_EINTERNAL:
        return "internal error";
    default:
        return "unknown result code";
    }
}
