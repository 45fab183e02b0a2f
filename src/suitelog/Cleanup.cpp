// The end of a suite log: destruction, removal of the temporary files, the VIF file name
// and copying a file into the log directory.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "suitelog/SuiteObserver.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace platform = testreport::platform;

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
    NotifySuiteEnded();
    m_Tests.reset();
    m_MetaTags.reset();
}

namespace
{

// Removes everything below `folder`, entry by entry, then the folder itself. A failure
// (a file in use, access denied, an entry that cannot be read) is ignored and the walk
// goes on, so whatever can be removed is gone. Links are removed, never followed.
void RemoveWhatCanBeRemoved(const std::filesystem::path& folder)
{
    std::error_code ignored;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(folder, ignored), end; !ignored && it != end;
         it.increment(ignored))
        entries.push_back(it->path());
    for (const std::filesystem::path& entry : entries)
    {
        if (std::filesystem::is_directory(std::filesystem::symlink_status(entry, ignored)))
            RemoveWhatCanBeRemoved(entry);
        else
            std::filesystem::remove(entry, ignored);
    }
    std::filesystem::remove(folder, ignored);
}

} // namespace

// Removal errors are swallowed: whatever could not be removed stays on disk. A text that
// cannot be converted to a path is not a removal error and reaches the caller.
//
// Nothing is refused here: the fragments are removed when the application asks, as it is
// told to ask only after CreateReportFile returned, which it does once the report is on the
// device. An application may also drop a run it does not want reported.
void CTestSuiteLog::AttemptDeleteTempFiles()
{
    // The journal and the run's lock are files in the temporary directory too.
    NotifySuiteEnded();
    const std::filesystem::path temp =
        platform::PathFromNarrow(std::string_view(m_TempDirectoryName));
    RemoveWhatCanBeRemoved(temp);
}

CSafeString CTestSuiteLog::VifFileName() const
{
    return m_VifFileName;
}

void CTestSuiteLog::VifFileName(basic_sv_wrap<char> fileName)
{
    CSafeString replacement(fileName);
    m_VifFileName = std::move(replacement);
    NotifySettingsChanged();
}

std::optional<CSafeString> CTestSuiteLog::CopyToLogDir(basic_sv_wrap<char> source,
                                                       ECopyFailType onFailure) const
{
    const std::string_view directory(m_LogDirectoryName);
    return ZkCopyFile(source, basic_sv_wrap<char>(directory.data(), directory.size()), onFailure);
}
