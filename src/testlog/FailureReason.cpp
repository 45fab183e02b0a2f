// The system's reason nested in a failure, as one text.
#include <testreport/FailureReason.h>

#include "platform/platform.h"

#include <filesystem>
#include <system_error>

namespace platform = testreport::platform;

namespace
{

// The system's message in UTF-8; as it came when it cannot be converted.
std::string Utf8SystemMessage(const std::error_code& code)
{
    const std::string message = code.message();
    try
    {
        return platform::Utf8FromNarrow(message);
    }
    catch (const std::system_error&)
    {
        return message;
    }
}

} // namespace

namespace testreport
{

std::string FailureReason(const std::exception& failure) noexcept
{
    try
    {
        try
        {
            std::rethrow_if_nested(failure);
        }
        catch (const std::filesystem::filesystem_error& reason)
        {
            std::string text = ": " + Utf8SystemMessage(reason.code());
            if (!reason.path1().empty())
                text += " (" + platform::Utf8FromPath(reason.path1()) + ")";
            return text;
        }
        catch (const std::system_error& reason)
        {
            return ": " + Utf8SystemMessage(reason.code());
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
    }
    return {};
}

} // namespace testreport
