// Construction of a suite log: its names, its locations on disk and the stem directory.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "suitelog/FormatToBuffer.h"
#include "suitelog/RunLayout.h"
#include "suitelog/SuiteObserver.h"

#include <baseutil/Exceptions.h>
#include <baseutil/TimeFormat.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace platform = testreport::platform;
namespace layout = testreport::layout;

using testreport::BufferText;
using testreport::FormatToBuffer;

CSafeString* CTestSuiteLog::m_StemDirectoryName = nullptr;

namespace
{

// Suites may be constructed on many threads at once: the first one sets the stem directory.
platform::ProcessLock& StemDirectoryLock()
{
    static platform::ProcessLock lock;
    return lock;
}

// Each failure message is formatted into a buffer of the calling thread's own.
[[noreturn]] void RaiseDocumentsFailure(std::error_code status)
{
    thread_local CSimpleBuffer message;
    FormatToBuffer(message, "Can't retrieve Documents folder path.  Status = %d", status.value());
    throw CZKException(BufferText(message).c_str());
}

// The path goes in as the narrow text of the log directory (GetLogDirectoryName), which
// the application shows in the code page it was converted to; the conversion is done, so
// it can neither fail nor stop short here.
[[noreturn]] void RaiseTempDirectoryFailure(std::string_view logDirectory, std::error_code code)
{
    thread_local CSimpleBuffer message;
    const std::string path(logDirectory);
    const std::string reason = code.message();
    FormatToBuffer(message, "Error creating temporary log directory: %s.\nError code: %d (%s)",
                   path.c_str(), code.value(), reason.c_str());
    throw CZKRunTimeException(BufferText(message).c_str());
}

struct RunNames
{
    std::filesystem::path temp;
    std::string logFileName;
};

// Claims the run's temporary directory and log file name in the log directory `directory`
// (created here with the levels above it). "temp" and the plain log file name are the
// run's when it creates "temp" and no report of that name stands (a finished run of the
// same second); otherwise the first "temp (k)" it creates whose numbered report does not
// stand. The creation decides: no two runs, in any process, make the same directory.
RunNames ClaimRunNames(const std::filesystem::path& directory, const std::string& logFileName,
                       std::string_view logDirectoryText)
{
    for (std::uint64_t k = 1; k <= layout::kMaxRunNumber; ++k)
    {
        RunNames names{directory / platform::PathFromNarrow(layout::TemporaryDirectoryName(k)),
                       layout::NumberedLogFileName(logFileName, k)};
        bool created = false;
        if (const std::error_code code = platform::CreateDirectoryTree(names.temp, created))
            RaiseTempDirectoryFailure(logDirectoryText, code);
        if (!created)
            continue; // another run's, alive or dead
        // A finished run took this report's name and removed its temporary directory; going
        // on would empty its report. The check follows the creation, which only one run wins.
        const std::filesystem::path report =
            directory / platform::PathFromNarrow(layout::ReportFileName(names.logFileName));
        std::error_code ignored;
        if (!std::filesystem::exists(report, ignored))
            return names;
        std::filesystem::remove(names.temp, ignored);
    }
    RaiseTempDirectoryFailure(logDirectoryText, platform::AlreadyExistsError());
}

} // namespace

void SanitizeFileName(std::string& text)
{
    for (char& c : text)
    {
        switch (c)
        {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = '-';
            break;
        default:
            break;
        }
    }
}

CTestSuiteLog::CTestSuiteLog(const char* logName, const char* subPath, const char* folderName,
                             bool hasTestsToRun, const char* applicationName)
    : m_Tests(std::make_unique<std::vector<CTestLog>>()),
      m_MetaTags(std::make_unique<std::vector<CSafeString>>()), m_HasTestsToRun(hasTestsToRun),
      m_ApplicationName(basic_sv_wrap<char>(applicationName)),
      m_MetaItems(std::make_unique<std::vector<CMetaItem>>())
{
    InitializeLogFileNames(basic_sv_wrap<char>(logName));

    std::filesystem::path documents;
    if (const std::error_code status = platform::FindDocumentsFolder(documents))
        RaiseDocumentsFailure(status);
    std::filesystem::path directory = layout::StemDirectory(documents);
    {
        std::lock_guard<platform::ProcessLock> guard(StemDirectoryLock());
        if (!m_StemDirectoryName)
            m_StemDirectoryName =
                new CSafeString(basic_sv_wrap<char>(platform::Utf8FromPath(directory)));
    }

    if (folderName && *folderName)
    {
        std::string folder(folderName);
        SanitizeFileName(folder);
        directory /= platform::PathFromNarrow(folder);
    }
    directory /= platform::SubPathFromNarrow(subPath ? subPath : "");
    directory /= platform::PathFromNarrow(std::string_view(m_LogFileNameDateStamp));
    m_LogDirectoryName.set(basic_sv_wrap<char>(platform::NarrowFromPath(directory)));

    const RunNames names =
        ClaimRunNames(directory, std::string(std::string_view(m_LogFileName)), m_LogDirectoryName);
    m_LogFileName.set(basic_sv_wrap<char>(names.logFileName));
    m_TempDirectoryName.set(basic_sv_wrap<char>(platform::NarrowFromPath(names.temp)));
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->SuiteStarted(*this, m_TempDirectoryName);
}

void CTestSuiteLog::InitializeLogFileNames(basic_sv_wrap<char> logName)
{
    std::string stem(logName.view());
    SanitizeFileName(stem);
    m_LogFileNameStem.set(basic_sv_wrap<char>(stem));
    m_LogFileNameDateStamp = CurrentTimeToString(layout::kDateStampFormat);
    m_LogFileName.set(basic_sv_wrap<char>(layout::LogFileName(stem, m_LogFileNameDateStamp)));
}

void CTestSuiteLog::SetOSVersion(const char* osVersion)
{
    m_OSVersion.set(basic_sv_wrap<char>(osVersion));
    NotifySettingsChanged();
}

CSafeString CTestSuiteLog::GetReportFilePath() const
{
    return CSafeString(basic_sv_wrap<char>(
        layout::JoinPath(m_LogDirectoryName, layout::ReportFileName(m_LogFileName))));
}

CSafeString CTestSuiteLog::GetJUnitFilePath() const
{
    return CSafeString(basic_sv_wrap<char>(
        layout::JoinPath(m_LogDirectoryName, layout::JUnitFileName(m_LogFileName))));
}

const char* CTestSuiteLog::GetStemDirectory() noexcept
{
    std::lock_guard<platform::ProcessLock> guard(StemDirectoryLock());
    return m_StemDirectoryName ? m_StemDirectoryName->get() : nullptr;
}

void CTestSuiteLog::TestSuiteLogCleanup() noexcept
{
    std::lock_guard<platform::ProcessLock> guard(StemDirectoryLock());
    delete m_StemDirectoryName;
    m_StemDirectoryName = nullptr;
}
