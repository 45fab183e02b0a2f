// Rebuilding the report of a dead run: the run on disk is read into a suite log (settings,
// metadata and records from the journal, records it does not know from their fragments),
// what was lost is marked, and the normal report assembly writes the report.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "recovery/FragmentScan.h"
#include "recovery/JournalFormat.h"
#include "recovery/RunFolders.h"
#include "recovery/SuiteLogAccess.h"
#include "suitelog/RunLayout.h"

#include <baseutil/Exceptions.h>
#include <baseutil/TimeFormat.h>
#include <baseutil/Utf8.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform = testreport::platform;
namespace layout = testreport::layout;

namespace fs = std::filesystem;
using namespace testreport::recovery;

namespace
{

constexpr std::string_view kReportTail = "</DIV>\n</BODY></HTML>\n";
constexpr const char* kUnfinishedText =
    "The run ended here: the application stopped before this test finished.";
constexpr const char* kEndedEarlyName = "Run ended early";
constexpr const char* kEndedEarlyText =
    "The run ended here: the application stopped before the suite finished.";

[[noreturn]] void Fail(const std::string& message)
{
    throw CZKRunTimeException(message.c_str());
}

std::string ReadWhole(const fs::path& file)
{
    std::ifstream in(file, std::ios::in | std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True when the file ends as a finished report ends.
bool EndsWithTail(const fs::path& report)
{
    std::ifstream in(report, std::ios::in | std::ios::binary);
    if (!in)
        return false;
    std::string tail(kReportTail);
    if (platform::kTextModeUsesCrLf)
    {
        std::string crlf;
        for (const char c : tail)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        tail = crlf;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(tail.size()))
        return false;
    in.seekg(size - static_cast<std::streamoff>(tail.size()));
    std::string end(tail.size(), '\0');
    in.read(end.data(), static_cast<std::streamsize>(end.size()));
    return in.gcount() == static_cast<std::streamsize>(end.size()) && end == tail;
}

// The positions n of the Test.n.html files in the temporary directory.
std::vector<std::uint64_t> FragmentPositions(const fs::path& temp)
{
    std::vector<std::uint64_t> positions;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp))
    {
        const std::string name = platform::Utf8FromPath(entry.path().filename());
        if (const std::optional<std::uint64_t> position = layout::FragmentPosition(name))
            positions.push_back(*position);
    }
    return positions;
}

// Keeps only whole UTF-8 characters: a message torn inside one ends before it.
void DropTornCharacter(std::string& text)
{
    text.resize(text.size() - baseutil::TornUtf8Length(text));
}

std::string WithoutCarriageReturns(std::string text)
{
    if (!platform::kTextModeUsesCrLf)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    }
    return out;
}

// Files the recovery writes into the temporary directory for its own use; removed when the
// report is done.
class WorkFiles
{
public:
    WorkFiles() = default;
    WorkFiles(const WorkFiles&) = delete;
    WorkFiles& operator=(const WorkFiles&) = delete;
    ~WorkFiles()
    {
        for (const fs::path& file : m_Files)
        {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }
    fs::path Add(fs::path file)
    {
        m_Files.push_back(file);
        return file;
    }

private:
    std::vector<fs::path> m_Files;
};

void CopyBytes(const fs::path& from, const fs::path& to, std::uint64_t count)
{
    std::ifstream in(from, std::ios::in | std::ios::binary);
    std::ofstream out(to, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::ios_base::failure("cannot create " + platform::Utf8FromPath(to));
    std::vector<char> block(64 * 1024);
    while (count > 0 && in)
    {
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, block.size()));
        in.read(block.data(), static_cast<std::streamsize>(piece));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        out.write(block.data(), got);
        count -= static_cast<std::uint64_t>(got);
    }
    out.close();
    if (!out)
        throw std::ios_base::failure("cannot write " + platform::Utf8FromPath(to));
}

void CreateEmpty(const fs::path& file)
{
    std::ofstream out(file, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::ios_base::failure("cannot create " + platform::Utf8FromPath(file));
}

CTestLog NewRecord(const std::string& name, const std::string& path, std::uint64_t position)
{
    return CTestLog(name.c_str(), path.c_str(), static_cast<int>(position));
}

void CountInto(CTestLog& record, std::uint32_t aborts, std::uint32_t failures,
               std::uint32_t warnings, std::uint32_t infos, std::uint32_t unknowns)
{
    for (std::uint32_t i = 0; i < aborts; ++i)
        record.IncrAborts();
    for (std::uint32_t i = 0; i < failures; ++i)
        record.IncrFailures();
    for (std::uint32_t i = 0; i < warnings; ++i)
        record.IncrWarnings();
    for (std::uint32_t i = 0; i < infos; ++i)
        record.IncrInfo();
    for (std::uint32_t i = 0; i < unknowns; ++i)
        record.IncrUnknowns();
}

void ApplyState(CTestLog& record, const RecordState& state)
{
    record.TestStatus(static_cast<TEST_STATUS>(state.status));
    record.IsActualTest(state.isActualTest);
    if (state.abortedByUser)
        record.SetAbortedByUser();
    CountInto(record, state.aborts, state.failures, state.warnings, state.infos, state.unknowns);
    record.StartTime(ZkTimePoint(ZkTimePoint::duration(state.startTicks)));
    record.StopTime(ZkTimePoint(ZkTimePoint::duration(state.stopTicks)));
}

std::string PathText(const fs::path& path)
{
    return platform::NarrowFromPath(path);
}

class Recovery
{
public:
    explicit Recovery(const std::string& logDirectory)
        : m_LogDirectoryText(logDirectory), m_LogDirectory(platform::PathFromNarrow(logDirectory)),
          m_Temp(layout::TempDirectory(m_LogDirectory))
    {
    }

    std::string Run()
    {
        if (!CheckIsRun())
        {
            // An empty temporary directory beside a whole report: the clean-up died after
            // it removed the files. Nothing is written here.
            ReadJournal();
            if (const std::optional<fs::path> whole = WholeReport())
                return PathText(*whole);
            FailNotARun();
        }
        // A recovery holds its own lock and the run's while it works, so that a second one
        // keeps off and can say why. The run's lock file is read first: on Windows a locked
        // file cannot be read through another handle. A run without lock file (whether it
        // lives cannot be told) is recovered as asked.
        platform::FileLock recovering;
        const fs::path recoveryLock =
            m_Temp / platform::PathFromNarrow(layout::kRecoveryLockFileName);
        const platform::EntryKind recoveryKind = platform::KindOf(PathText(recoveryLock));
        if ((recoveryKind == platform::EntryKind::Missing ||
             recoveryKind == platform::EntryKind::File) &&
            recovering.TryLock(PathText(recoveryLock), true) == platform::LockHeldError())
            Fail("The run in " + m_LogDirectoryText + " is being recovered.");
        m_LockText = LockFileText(m_Temp);
        const fs::path lockFile = m_Temp / platform::PathFromNarrow(layout::kLockFileName);
        platform::FileLock lock;
        if (platform::KindOf(PathText(lockFile)) == platform::EntryKind::File &&
            lock.TryLock(PathText(lockFile), false) == platform::LockHeldError())
            Fail("The run in " + m_LogDirectoryText + " is still alive.");

        ReadJournal();
        if (const std::optional<fs::path> whole = WholeReport())
        {
            // The report is whole; the JUnit file beside it may not be.
            if (TornJUnitFile(*whole))
                BuildSuite()->CreateJUnitFile();
            return PathText(*whole);
        }
        const fs::path report = ReportPath();
        std::unique_ptr<CTestSuiteLog> suite = BuildSuite();
        suite->CreateReportFile();
        // The JUnit file says what the report says; the report is what recovery promises,
        // so a JUnit file that cannot be written does not fail it.
        try
        {
            suite->CreateJUnitFile();
        }
        catch (const std::exception&)
        {
        }
        return PathText(report);
    }

    const std::vector<std::string>& Notices() const noexcept { return m_Notices; }

private:
    // True for a run; false for an empty temporary directory, which a finished run's
    // clean-up may leave. Fails for a folder that holds no run.
    bool CheckIsRun() const
    {
        switch (KindOfRunFolder(m_LogDirectory))
        {
        case CTestSuiteLog::RunFolder::Run:
            return true;
        case CTestSuiteLog::RunFolder::NotARun:
        {
            std::error_code error;
            if (platform::KindOf(PathText(m_Temp)) == platform::EntryKind::Directory &&
                fs::is_empty(m_Temp, error) && !error)
                return false;
            FailNotARun();
        }
        default:
            Fail("No run to recover in " + m_LogDirectoryText + ": it has no temporary directory.");
        }
    }

    [[noreturn]] void FailNotARun() const
    {
        Fail("No run to recover in " + m_LogDirectoryText +
             ": its temporary directory holds no journal, lock or fragment of a run.");
    }

    fs::path ReportPath() const
    {
        return m_LogDirectory /
               platform::PathFromNarrow(layout::ReportFileName(*m_Settings.logFileName));
    }

    // The run's report when it ends as a finished report ends.
    std::optional<fs::path> WholeReport() const
    {
        if (!m_NameFromJournal)
        {
            // Without the run's name, any finished report here is the run's: the clean-up
            // may have removed the journal before it died.
            for (const fs::directory_entry& entry : fs::directory_iterator(m_LogDirectory))
            {
                if (layout::HasReportExtension(entry.path()) &&
                    platform::KindOf(PathText(entry.path())) == platform::EntryKind::File &&
                    EndsWithTail(entry.path()))
                    return entry.path();
            }
        }
        const fs::path report = ReportPath();
        if (platform::KindOf(PathText(report)) == platform::EntryKind::File && EndsWithTail(report))
            return report;
        return std::nullopt;
    }

    // True when the JUnit file beside the report exists but does not end as a finished one.
    static bool TornJUnitFile(const fs::path& report)
    {
        fs::path junit = report;
        junit.replace_extension(platform::PathFromNarrow(".xml"));
        return platform::KindOf(PathText(junit)) == platform::EntryKind::File &&
               !FileEndsWith(junit, kJUnitTail);
    }

    std::unique_ptr<CTestSuiteLog> BuildSuite()
    {
        std::unique_ptr<CTestSuiteLog> suite = testreport::SuiteLogAccess::Recovered(
            m_Settings, PathText(m_LogDirectory), PathText(m_Temp));
        AddMetadata(*suite);
        if (m_NameNotice)
            suite->AddMeta("Recovered-Name", *m_NameNotice);
        AddRecords(*suite);
        return suite;
    }

    void ReadJournal()
    {
        const fs::path file = m_Temp / platform::PathFromNarrow(layout::kJournalFileName);
        const platform::EntryKind journalKind = platform::KindOf(PathText(file));
        if (journalKind == platform::EntryKind::File)
            m_Journal = ParseJournal(ReadWhole(file));
        else if (journalKind != platform::EntryKind::Missing)
            m_Journal.broken = true; // a link or a folder at the journal's name
        const fs::path lockFile = m_Temp / platform::PathFromNarrow(layout::kLockFileName);
        // The lock is taken before the journal is opened: a lock without journal is a journal
        // that could not be created, unless the lock says that the journal was turned off.
        if (!m_Journal.present &&
            platform::KindOf(PathText(lockFile)) != platform::EntryKind::Missing &&
            m_LockText != layout::kJournalOffText)
            m_Journal.broken = true;

        if (m_Journal.settings && m_Journal.settings->logFileName)
        {
            m_Settings = *m_Journal.settings;
            m_NameNotice = RefusedName(m_Settings);
            if (!m_NameNotice)
            {
                m_NameFromJournal = true;
                return;
            }
        }
        else
        {
            m_Settings = SuiteSettings();
        }
        fs::path directory = m_LogDirectory;
        if (!directory.has_filename())
            directory = directory.parent_path();
        const std::string stamp = platform::Utf8FromPath(directory.filename());
        m_Settings.logFileNameStem = "Recovered";
        m_Settings.dateStamp = stamp;
        m_Settings.logFileName = layout::LogFileName(*m_Settings.logFileNameStem, stamp);
        if (m_NameNotice)
        {
            *m_NameNotice += "; the run is recovered as " + *m_Settings.logFileName;
            m_Notices.push_back(*m_NameNotice);
        }
    }

    // Why the names the journal gives the run's files cannot be used, or nothing. They
    // become file names in the log directory, as at construction: each must be a name that
    // the construction's sanitising leaves as it is, with no control character, not "."
    // or "..", and the date stamp a real date.
    static std::optional<std::string> RefusedName(const SuiteSettings& settings)
    {
        const std::pair<const char*, const OptionalText*> names[] = {
            {"log file name", &settings.logFileName},
            {"log file name stem", &settings.logFileNameStem},
        };
        for (const auto& [what, text] : names)
        {
            if (!*text)
                continue;
            if (const char* why = FileNameFault(**text))
                return std::string("the ") + what + " in the journal " + why;
        }
        if (settings.dateStamp && !layout::IsDateStamp(*settings.dateStamp))
            return std::string("the date stamp in the journal is not a date");
        return std::nullopt;
    }

    static const char* FileNameFault(const std::string& name)
    {
        if (name.empty())
            return "is empty";
        if (name == "." || name == "..")
            return "names a folder, not a file";
        for (const char c : name)
        {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7f)
                return "holds a control character";
        }
        std::string sanitised = name;
        SanitizeFileName(sanitised);
        if (sanitised != name)
            return "holds a character that a file name may not hold";
        return nullptr;
    }

    void AddMetadata(CTestSuiteLog& suite)
    {
        // Each item's last line, in list order; a report that was being written when the run
        // died added its two items, which the assembly below adds again.
        std::map<std::uint64_t, std::size_t> byIndex;
        for (std::size_t i = 0; i < m_Journal.meta.size(); ++i)
            byIndex[m_Journal.meta[i].index] = i;
        for (const auto& [index, line] : byIndex)
        {
            const MetaItem& item = m_Journal.meta[line];
            if (m_Journal.reportStarted && line >= m_Journal.metaBeforeLastReport &&
                ((index == m_Journal.lastReportMetaCount && item.name == "Log-Name") ||
                 (index == m_Journal.lastReportMetaCount + 1 && item.name == "Test-Count")))
                continue;
            suite.AddMeta(item.name, item.content);
        }
        suite.AddMeta("Recovered",
                      std::string(std::string_view(CurrentTimeToString("%Y-%m-%d %H:%M:%S"))));
        if (!m_Journal.present && !m_Journal.broken)
            suite.AddMeta("Recovered-Journal", "none: the run kept no journal");
        else if (m_Journal.broken)
            suite.AddMeta("Recovered-Journal",
                          "broken: settings and records after its last line are rebuilt from "
                          "the fragments");
    }

    fs::path FragmentPath(std::uint64_t position) const
    {
        return m_Temp / platform::PathFromNarrow(layout::FragmentFileName(position));
    }

    fs::path WorkPath(const std::string& name) const
    {
        return m_Temp / platform::PathFromNarrow(layout::RecoveryWorkFileName(name));
    }

    void AddRecords(CTestSuiteLog& suite)
    {
        std::map<std::uint64_t, const RecordState*> known;
        for (const RecordState& state : m_Journal.records)
            known[state.position] = &state;
        std::uint64_t count = known.empty() ? 0 : known.rbegin()->first;
        for (const std::uint64_t position : FragmentPositions(m_Temp))
            count = std::max(count, position);

        bool unfinished = false;
        for (std::uint64_t position = 1; position <= count; ++position)
        {
            const auto found = known.find(position);
            const RecordState* state = found == known.end() ? nullptr : found->second;
            const fs::path fragment = FragmentPath(position);
            std::error_code error;
            const bool exists = fs::exists(fragment, error);
            std::int64_t size = 0;
            if (exists && platform::FileSizeOf(PathText(fragment).c_str(), size))
                size = 0;
            // The last record is unfinished when the journal never saw it left or closed, or
            // when its fragment grew past the size the journal noted then.
            const bool grown = state && state->fragmentSize >= 0 && size > state->fragmentSize;
            const bool reopened = std::find(m_Journal.reopened.begin(), m_Journal.reopened.end(),
                                            position) != m_Journal.reopened.end();
            unfinished = position == count && (!state || grown || reopened);

            if (unfinished)
            {
                testreport::SuiteLogAccess::AddRecord(suite, Unfinished(position, state, exists));
            }
            else if (state && exists)
            {
                CTestLog record = NewRecord(state->name.value_or(""), PathText(fragment), position);
                ApplyState(record, *state);
                testreport::SuiteLogAccess::AddRecord(suite, std::move(record));
            }
            else
            {
                testreport::SuiteLogAccess::AddRecord(suite, Unknown(position, state, exists));
            }
        }
        if (!unfinished && !m_Journal.reportStarted)
            testreport::SuiteLogAccess::AddRecord(suite, EndedEarly(count + 1));
    }

    // A record the journal does not know (or whose fragment is gone): its counters are
    // counted from its messages, its name taken from its fragment head.
    CTestLog Unknown(std::uint64_t position, const RecordState* state, bool exists)
    {
        FragmentScan scan;
        fs::path fragment = FragmentPath(position);
        if (exists)
            scan = ScanFragment(fragment);
        else
            fragment = EmptyWorkFile(std::to_string(position));
        CTestLog record = NewRecord(NameOf(position, state, scan), PathText(fragment), position);
        if (state)
        {
            ApplyState(record, *state);
            return record;
        }
        CountInto(record, scan.aborts, scan.failures, scan.warnings, scan.infos, scan.unknowns);
        record.IsActualTest(true);
        record.TestStatus(scan.aborts ? TS_ABORT : scan.failures ? TS_FAIL : TS_PASS);
        return record;
    }

    // The record the run was inside when it died: aborted, with its torn message shown
    // and a closing line that says where the run ended.
    CTestLog Unfinished(std::uint64_t position, const RecordState* state, bool exists)
    {
        FragmentScan scan;
        const fs::path fragment = FragmentPath(position);
        if (exists)
            scan = ScanFragment(fragment);
        const fs::path work = m_Work.Add(WorkPath(std::to_string(position)));
        if (exists)
            CopyBytes(fragment, work, scan.complete);
        else
            CreateEmpty(work);

        CTestLog record = NewRecord(NameOf(position, state, scan), PathText(work), position);
        if (state)
            ApplyState(record, *state);
        else
            CountInto(record, scan.aborts, scan.failures, scan.warnings, scan.infos, scan.unknowns);
        record.IsActualTest(true);
        record.TestStatus(TS_ABORT);
        record.IncrAborts();
        record.Open();
        if (!scan.torn.empty())
        {
            std::string torn = WithoutCarriageReturns(scan.torn);
            DropTornCharacter(torn);
            record.Write(TS_ABORT, ("Incomplete message: " + torn).c_str());
        }
        record.Write(TS_ABORT, kUnfinishedText);
        record.Close();
        return record;
    }

    CTestLog EndedEarly(std::uint64_t position)
    {
        const fs::path work = m_Work.Add(WorkPath("end"));
        CreateEmpty(work);
        CTestLog record = NewRecord(kEndedEarlyName, PathText(work), position);
        record.TestStatus(TS_ABORT);
        record.IncrAborts();
        record.Open();
        record.GenerateTempHeader();
        record.Write(TS_ABORT, kEndedEarlyText);
        record.Close();
        return record;
    }

    fs::path EmptyWorkFile(const std::string& name)
    {
        const fs::path work = m_Work.Add(WorkPath(name));
        CreateEmpty(work);
        return work;
    }

    static std::string NameOf(std::uint64_t position, const RecordState* state,
                              const FragmentScan& scan)
    {
        if (state && state->name)
            return *state->name;
        if (scan.headName)
            return *scan.headName;
        return "Test " + std::to_string(position);
    }

    // The caller's text, as the failure messages quote it: narrow text in the file-system
    // code page, as the library's other messages quote paths.
    std::string m_LogDirectoryText;
    fs::path m_LogDirectory;
    fs::path m_Temp;
    JournalContents m_Journal;
    SuiteSettings m_Settings;
    bool m_NameFromJournal = false;
    std::string m_LockText;
    std::optional<std::string> m_NameNotice; // why the journal's names were refused
    std::vector<std::string> m_Notices;
    WorkFiles m_Work;
};

} // namespace

std::string CTestSuiteLog::RecoverReport(const char* logDirectory)
{
    std::vector<std::string> notices;
    return RecoverReport(logDirectory, notices);
}

std::string CTestSuiteLog::RecoverReport(const char* logDirectory,
                                         std::vector<std::string>& notices)
{
    notices.clear();
    if (!logDirectory || !*logDirectory)
        Fail("No log directory given to recover.");
    try
    {
        Recovery recovery(logDirectory);
        std::string report = recovery.Run();
        notices = recovery.Notices();
        return report;
    }
    catch (const CZKException&)
    {
        throw;
    }
    catch (const std::bad_alloc&)
    {
        throw;
    }
    catch (const std::exception& failure)
    {
        Fail(std::string("Recovery of ") + logDirectory + " failed: " + failure.what());
    }
}
