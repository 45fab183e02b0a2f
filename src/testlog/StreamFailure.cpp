// Stream failures of the files the core writes, with the system's reason nested.
#include "testlog/StreamFailure.h"

#include "platform/platform.h"

#include <exception>
#include <filesystem>

namespace testreport
{

void ThrowStreamFailure(const std::string& text)
{
    throw std::ios_base::failure(text, std::make_error_code(std::io_errc::stream));
}

void ThrowStreamFailure(const std::string& text, std::error_code reason, std::string_view path)
{
    ThrowWithReason(std::ios_base::failure(text, std::make_error_code(std::io_errc::stream)),
                    reason, path);
}

void ThrowWithReason(const std::ios_base::failure& failure, std::error_code reason,
                     std::string_view path)
{
    if (!reason)
        throw failure;
    try
    {
        // A path that cannot be converted is left out; the reason still tells what happened.
        std::filesystem::path file;
        try
        {
            file = platform::PathFromNarrow(path);
        }
        catch (const std::exception&)
        {
        }
        throw std::filesystem::filesystem_error("cannot write the file", file, reason);
    }
    catch (const std::filesystem::filesystem_error&)
    {
        std::throw_with_nested(failure);
    }
}

void ThrowStdioFailure(const char* text, std::FILE* file, int error, std::string_view path)
{
    ThrowStreamFailure(text + std::to_string(std::ferror(file)) + ")",
                       std::error_code(error, std::generic_category()), path);
}

} // namespace testreport
