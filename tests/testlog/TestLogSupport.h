// Helpers shared by the record, fragment writer and header tests: a folder for fragment
// files, and checks of the stream failures a record throws.
#pragma once

#include "support/Golden.h"
#include "support/Sandbox.h"

#include <testreport/TestLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ios>
#include <string>
#include <system_error>

namespace testlogtest
{

// What a record's stream failure reports: its text, ": " and the library's description of
// the stream error code.
inline std::string StreamFailureWhat(const std::string& text)
{
    return text + ": " + std::make_error_code(std::io_errc::stream).message();
}

// Runs `operation` and checks that it throws std::ios_base::failure with the stream error
// code and exactly `text` as its message.
template <class Operation>
void ExpectStreamFailure(Operation&& operation, const std::string& text)
{
    try
    {
        operation();
        ADD_FAILURE() << "no exception; expected: " << text;
    }
    catch (const std::ios_base::failure& failure)
    {
        EXPECT_EQ(failure.code(), std::make_error_code(std::io_errc::stream));
        EXPECT_EQ(std::string(failure.what()), StreamFailureWhat(text));
    }
}

inline std::string NoFileText(const std::string& path)
{
    return "Internal Error: cannot write to temp file " + path + ".";
}

inline std::string OpenFailureText(const std::string& path)
{
    return "Internal Error: Couldn't open temp file " + path + " for writing";
}

inline const char* const kCloseFailureText = "Internal error: unable to close temp file";

// The fragment head GenerateTempHeader writes for `name`, with its line end.
inline std::string FragmentHead(const std::string& name)
{
    return testsupport::FragmentHeadLine(name) + "\n";
}

// A private folder for fragment files; each test names its own files in it.
class FragmentFolder
{
public:
    std::string path(const std::string& name) const { return (m_Dir.path() / name).string(); }
    std::string read(const std::string& name) const
    {
        return testsupport::ReadFileBytes(m_Dir.path() / name);
    }
    bool exists(const std::string& name) const
    {
        return std::filesystem::exists(m_Dir.path() / name);
    }
    const std::filesystem::path& dir() const { return m_Dir.path(); }

private:
    testsupport::TempDir m_Dir;
};

} // namespace testlogtest
