// CTestSuiteLog: the record of one suite run and the HTML report made from it.
// Including this header declares everything an application uses.
#pragma once

#include <testreport/Export.h>
#include <testreport/OperatingSystem.h>
#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include <baseutil/Exceptions.h>
#include <baseutil/FileCopy.h>
#include <baseutil/SafeString.h>
#include <baseutil/StringView.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The suite's phase, stored for the application. 0 is the initial value; the application
// declares the other values and passes them as this type.
enum ETestSuitePhase : std::uint32_t
{
};

namespace testreport
{
struct SuiteLogAccess;
}

// One metadata item as it was given to AddMeta (SetSuiteName and CreateReportFile add theirs
// through it): the texts whole, before any escaping.
struct CMetaItem
{
    std::string m_Name;
    std::string m_Content;
    // Added by the library itself ("Suite-Name", "Log-Name", "Test-Count"), not by AddMeta:
    // the report's bookkeeping, which the JUnit file's properties leave out.
    bool m_AddedByLibrary = false;
};

// Replaces each of / \ : * ? " < > | by a hyphen, in place; the length never changes.
TESTREPORT_API void SanitizeFileName(std::string& text);

// Usage contract:
// - One thread manages a suite log: constructs it, adds records, creates the report and
//   cleans up. Other threads may write to records that exist already and add metadata.
// - The CTestLog* from CurrentTestLog is valid until the next AddTestLog.
// - The report is created after the last write to any record; while it is being created
//   no metadata may be added to this suite log.
// - Remove the temporary files (AttemptDeleteTempFiles) only after CreateReportFile
//   returned without an exception: until then the fragments are the only copy.
// - Suite logs may be constructed on many threads at once. The text GetStemDirectory
//   returns lives until TestSuiteLogCleanup, which is called when no thread constructs a
//   suite log or uses that text any more.
class TESTREPORT_API CTestSuiteLog
{
public:
    // Fixes the report's name and date stamp, finds the Documents folder and creates the
    // per-run temporary directory: "temp" in the log directory, or "temp (k)" with the log
    // file name "<stem> - <date stamp> (k)" when another run of the same second took
    // "temp" or the report's name. Throws CZKException when the Documents folder cannot
    // be found, CZKRunTimeException when the temporary directory cannot be created (also
    // when every number is taken), std::system_error when a text cannot be converted.
    CTestSuiteLog(const char* logName, const char* subPath, const char* folderName,
                  bool hasTestsToRun, const char* applicationName);
    CTestSuiteLog(const CTestSuiteLog&) = delete;
    CTestSuiteLog& operator=(const CTestSuiteLog&) = delete;
    // Closes every fragment file still open; deletes no file.
    ~CTestSuiteLog();

    // Names and locations
    void SetOSVersion(const char* osVersion);
    const char* GetOSVersion() const noexcept { return m_OSVersion.get(); }
    const char* GetApplicationName() const noexcept { return m_ApplicationName.get(); }
    const char* GetLogDirectoryName() const noexcept { return m_LogDirectoryName.get(); }
    // The run's own temporary directory: the log directory's "temp" or "temp (k)".
    const char* GetTempDirectoryName() const noexcept { return m_TempDirectoryName.get(); }
    const char* GetLogFileName() const noexcept { return m_LogFileName.get(); }
    const char* GetLogFileNameStem() const noexcept { return m_LogFileNameStem.get(); }
    const char* GetLogFileNameDateStamp() const noexcept { return m_LogFileNameDateStamp.get(); }
    // The report file's path, as CreateReportFile writes it: the log directory, the
    // platform's separator and <log file name>.html.
    CSafeString GetReportFilePath() const;
    // The JUnit file's path, as CreateJUnitFile writes it: <log file name>.xml beside the
    // report.
    CSafeString GetJUnitFilePath() const;
    // The process-wide stem directory, null until a construction has found the Documents
    // folder and again after TestSuiteLogCleanup.
    static const char* GetStemDirectory() noexcept;
    static void TestSuiteLogCleanup() noexcept;

    // Tests and statistics
    void AddTestLog(const char* testName);
    CTestLog* CurrentTestLog() noexcept;
    // The record at 1-based `position` (its anchor's number), or null when there is none;
    // valid until the next AddTestLog, like CurrentTestLog's.
    CTestLog* TestLogAt(std::size_t position) noexcept;
    const CTestLog* TestLogAt(std::size_t position) const noexcept;
    // Every record, actual test or not.
    std::size_t TestLogCount() const noexcept { return m_Tests->size(); }
    int TestCount() const noexcept;
    int PassedTestCount() const noexcept;
    int FailedTestCount() const noexcept;
    // Actual tests skipped (verdict "Skipped"); PassedTestCount leaves them out.
    int SkippedTestCount() const noexcept;
    bool SuitePassed() const noexcept;
    void GetLogStats(std::uint32_t& aborts, std::uint32_t& failures, std::uint32_t& warnings,
                     std::uint32_t& infos, std::uint32_t& unknowns) const noexcept;
    void SetAbortedByUser() noexcept;
    bool IsAbortedByUser() const noexcept { return m_AbortedByUser; }
    void ReleaseBuild(bool releaseBuild) noexcept;
    bool ReleaseBuild() const noexcept { return m_ReleaseBuild; }
    bool HasTestsToRun() const noexcept { return m_HasTestsToRun; }
    ETestSuitePhase TestSuitePhase() const noexcept { return m_TestSuitePhase; }
    void TestSuitePhase(ETestSuitePhase phase) noexcept { m_TestSuitePhase = phase; }

    // Metadata; AddMeta may be called from any thread.
    void AddMeta(const std::string& name, const std::string& content);
    void SetSuiteName(const char* suiteName);
    const char* GetSuiteName() const noexcept { return m_SuiteName.get(); }
    // Every item in the order it was added; read it while no thread adds metadata.
    const std::vector<CMetaItem>& GetMetaItems() const noexcept { return *m_MetaItems; }

    // Device-under-test information shown in the summary. Each text as wide text or as
    // UTF-8 (an ill-formed part becomes U+FFFD); null clears it.
    void DUTInfoExists(bool exists) noexcept;
    void DUTInfoTID(const wchar_t* text);
    void DUTInfoRoomNumber(const wchar_t* text);
    void DUTInfoTestBed(const wchar_t* text);
    void DUTInfoComments(const wchar_t* text);
    void DUTInfoTID(const char* text);
    void DUTInfoRoomNumber(const char* text);
    void DUTInfoTestBed(const char* text);
    void DUTInfoComments(const char* text);
    void DUTInfoTID(std::nullptr_t) { DUTInfoTID(static_cast<const char*>(nullptr)); }
    void DUTInfoRoomNumber(std::nullptr_t) { DUTInfoRoomNumber(static_cast<const char*>(nullptr)); }
    void DUTInfoTestBed(std::nullptr_t) { DUTInfoTestBed(static_cast<const char*>(nullptr)); }
    void DUTInfoComments(std::nullptr_t) { DUTInfoComments(static_cast<const char*>(nullptr)); }
    // Read back: the flag, and the texts as UTF-8 (null when never set).
    bool DUTInfoExists() const noexcept { return m_DUTInfoExists; }
    const char* DUTInfoTID() const noexcept { return m_DUTInfoTID.get(); }
    const char* DUTInfoRoomNumber() const noexcept { return m_DUTInfoRoomNumber.get(); }
    const char* DUTInfoTestBed() const noexcept { return m_DUTInfoTestBed.get(); }
    const char* DUTInfoComments() const noexcept { return m_DUTInfoComments.get(); }

    // Writes the report into the log directory. Returns true; every failure throws. With
    // ZK_JUNIT_REPORT on it writes the JUnit file too, afterwards, and a failure there is
    // swallowed: "1", "true", "on" or "yes" (any case) write it beside the report, any
    // other value but "0", "false", "off" and "no" names where it goes, as the path of
    // CreateJUnitFile(path) does. A file that cannot be written throws
    // std::ios_base::failure with the system's reason nested, as a record's file does.
    bool CreateReportFile();
    // Why the JUnit file that the last CreateReportFile was to write is missing (the what()
    // of the failure, e.g. a folder named by ZK_JUNIT_REPORT that does not exist); null
    // when it was written or not asked for.
    const char* JUnitFileError() const noexcept { return m_JUnitFileError.get(); }
    // Writes the JUnit XML file <log file name>.xml into the log directory and returns its
    // path. Reads the fragments as CreateReportFile does and fails as it does (throws). Its
    // properties are the items given to AddMeta, then the head's rows that name the run
    // (APPLICATION, OPERATING SYSTEM, OPERATOR, the DUT rows, REPORT FILE); an item named as
    // one of those rows is left out: the row the report's summary shows wins.
    CSafeString CreateJUnitFile() const;
    // The same, written to `path` (narrow text, as the log directory's): an existing folder
    // receives <log file name>.xml, any other path is the file itself; null or empty is the
    // log directory. Returns the path written.
    CSafeString CreateJUnitFile(const char* path) const;

    // Clean-up and file copy
    void AttemptDeleteTempFiles();
    CSafeString VifFileName() const;
    void VifFileName(basic_sv_wrap<char> fileName);
    std::optional<CSafeString> CopyToLogDir(basic_sv_wrap<char> source,
                                            ECopyFailType onFailure) const;

    // What a folder named to a recovery is, links not followed.
    enum class RunFolder
    {
        Missing,          // nothing stands at the path
        NotAFolder,       // a file, or anything else that is no folder
        NotALogDirectory, // a folder without temporary directory whose name is no date stamp
        NoTempDirectory,  // a log directory without temporary directory
        NotARun,          // its "temp" is a link, or holds no journal, lock or fragment
        Run,
    };
    static RunFolder KindOfRunFolder(const char* folder);
    // True when the run in `logDirectory` has its lock file, so that IsRunAlive can tell
    // whether it lives; a run without one may be alive.
    static bool CanTellLiveness(const char* logDirectory);
    // Rebuilds the report of a run whose application died before its report was complete,
    // from the fragments and the run journal in the log directory's "temp" folder (or in
    // the "temp (k)" folder named instead of the log directory: a run of the same second
    // as another), and returns the report's path. A run without journal in "temp (k)" is
    // recovered as "Recovered - <date stamp> (k)". A report that ends as a finished report ends is
    // left alone (its path is returned). Throws CZKRunTimeException when the folder holds no run,
    // when the run is still alive (its lock is held) or when the report cannot be written, and when
    // another recovery of the run is at work.
    static std::string RecoverReport(const char* logDirectory);
    // The same, and sets `notices` to what the recovery had to decide for itself (a name
    // from the journal it refused, and why), one sentence each.
    static std::string RecoverReport(const char* logDirectory, std::vector<std::string>& notices);
    // True while the application of the run in `logDirectory` lives: it holds the run's
    // lock. Throws std::system_error when the text cannot be converted to a path.
    static bool IsRunAlive(const char* logDirectory);
    // True while a recovery of the run in `logDirectory` is at work.
    static bool IsRunBeingRecovered(const char* logDirectory);
    // The runs (narrow texts) below `folder` that left files behind, alive or not: the log
    // directory of each run in a "temp" folder, and each "temp (k)" folder that holds a run
    // (RunFolder::Run); either may be given to the functions here that take a log directory. The
    // walk goes no deeper below a run, skips folders it may not read and ends at the first one it
    // cannot walk on. A null `folder` stands for the stem directory below the user's Documents
    // folder; nothing is returned when that folder cannot be found.
    static std::optional<std::vector<std::string>> RunsLeftBehind(const char* folder);
    // Removes the temporary files of a recovered run, each by its name: the journal, the
    // lock, the fragments and the recovery's work files (a link at such a name is removed,
    // never followed), then the temporary directory when nothing else is in it. Nothing is
    // removed from a folder that holds no run, from a run whose lock is held or missing
    // (whether it lives cannot be told), or while no whole report stands in the log
    // directory or one of its outputs is torn. Returns false, with the reason, when the
    // directory stays.
    static bool DeleteRecoveredTempFiles(const char* logDirectory, std::string& reason);

private:
    friend struct TestSuiteLogInspector;
    friend struct testreport::SuiteLogAccess;

    // A suite log that stands for a run already on disk: nothing is created.
    CTestSuiteLog();

    void InitializeLogFileNames(basic_sv_wrap<char> logName);
    // AddMeta's work, for the items of the application and for the library's own.
    void AddMetaItem(const std::string& name, const std::string& content, bool addedByLibrary);

    static bool is_test(const CTestLog& test) noexcept;
    static bool is_failed(const CTestLog& test) noexcept;
    const char* GetAnchorForNextFailure(std::size_t first, std::size_t end) const noexcept;
    void SetTestsThatPointToOtherTests() noexcept;

    // The one step each through which the setters and the end of the suite tell the
    // installed suite observer (the run journal).
    void NotifySettingsChanged() const noexcept;
    void NotifySuiteEnded() const noexcept;

    std::string GetMetaTags() const;
    std::string DisplayMetaTags(bool show) const;
    std::string ReportHead() const;
    static std::string ReportTail();

    std::unique_ptr<std::vector<CTestLog>> m_Tests;
    std::unique_ptr<std::vector<CSafeString>> m_MetaTags;
    CSafeString m_LogDirectoryName;
    CSafeString m_TempDirectoryName;
    CSafeString m_LogFileName;
    CSafeString m_LogFileNameStem;
    CSafeString m_LogFileNameDateStamp;
    CSafeString m_SuiteName;
    CSafeString m_OSVersion;
    bool m_DUTInfoExists = false;
    bool m_ReleaseBuild = true;
    bool m_HasTestsToRun = false;
    CSafeString m_DUTInfoTID;
    CSafeString m_DUTInfoRoomNumber;
    CSafeString m_DUTInfoTestBed;
    CSafeString m_DUTInfoComments;
    CSafeString m_ApplicationName;
    bool m_AbortedByUser = false;
    ETestSuitePhase m_TestSuitePhase{};
    CSafeString m_VifFileName;
    std::unique_ptr<std::vector<CMetaItem>> m_MetaItems; // beside m_MetaTags, in its order

    static CSafeString* m_StemDirectoryName;

    // The head's rows that name the run: where, when and by whom it ran.
    struct RunHead
    {
        std::string workstation;
        std::string date;
        std::string time;
        std::string user;
    };
    // This process's values now, as the head of a report made now shows them.
    static RunHead CurrentRunHead();
    // Set only in a suite that stands for a run on disk (by SuiteLogAccess): the values of
    // that run, which its head shows instead of this process's, and a sign that the report
    // is recovered. Null in a suite of this process.
    std::unique_ptr<const RunHead> m_RecoveredRun;
    CSafeString m_JUnitFileError;
};
