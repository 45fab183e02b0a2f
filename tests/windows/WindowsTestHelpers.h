// Helpers of the Windows-only tests: narrow names in the code page of the file functions,
// and the report file of a suite log as bytes.
#pragma once

#include "support/Sandbox.h"
#include "support/windows/WindowsTestSupport.h"

#include <testreport/TestSuiteLog.h>

#include <filesystem>
#include <string>

namespace windowstest
{

// The code page in which the library takes and gives narrow file names (the C runtime's
// locale cannot be UTF-8 with msvcrt).
inline UINT FileCodePage()
{
    return ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

inline std::string Narrow(const std::filesystem::path& path)
{
    return testsupport::NarrowIn(FileCodePage(), path.native());
}

inline std::filesystem::path PathOf(const std::string& narrow)
{
    return std::filesystem::path(testsupport::WideIn(FileCodePage(), narrow));
}

inline std::filesystem::path ReportPathOf(const CTestSuiteLog& suite)
{
    return PathOf(std::string(suite.GetLogDirectoryName()) + "\\" + suite.GetLogFileName() +
                  ".html");
}

// CR LF turned into LF, as a text-mode read gives it.
inline std::string TextOf(const std::string& bytes)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

} // namespace windowstest
