// The end of a suite log: destruction, removal of the temporary files, the VIF file name
// and copying a file into the log directory.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "testlog/RunJournal.h"

#include <filesystem>

CTestSuiteLog::~CTestSuiteLog()
{
    try
    {
        for (CTestLog& test : *m_Tests)
            test.Close();
    }
    catch (...)
    {
        // The records after the failing one close their files when they are destroyed.
    }
    testreport::journal::SuiteEnded(*this);
    m_Tests.reset();
    m_MetaTags.reset();
}

// Removal errors are swallowed: whatever could not be removed stays on disk. A text that
// cannot be converted to a path is not a removal error and reaches the caller.
void CTestSuiteLog::AttemptDeleteTempFiles()
{
    // The journal and the run's lock are files in the temporary directory too.
    testreport::journal::SuiteEnded(*this);
    try
    {
        const std::filesystem::path temp =
            platform::PathFromNarrow(std::string_view(m_TempDirectoryName));
        std::filesystem::remove_all(temp);
    }
    catch (const std::filesystem::filesystem_error&)
    {
    }
}

CSafeString CTestSuiteLog::VifFileName() const
{
    return m_VifFileName;
}

void CTestSuiteLog::VifFileName(basic_sv_wrap<char> fileName)
{
    CSafeString replacement(fileName);
    m_VifFileName = std::move(replacement);
    testreport::journal::SettingsChanged(*this);
}

std::optional<CSafeString> CTestSuiteLog::CopyToLogDir(basic_sv_wrap<char> source,
                                                       ECopyFailType onFailure) const
{
    const std::string_view directory(m_LogDirectoryName);
    return ZkCopyFile(source, basic_sv_wrap<char>(directory.data(), directory.size()), onFailure);
}
