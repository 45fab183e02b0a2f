// Rebuilding the report of a dead run: the run on disk is read into a suite log (settings,
// metadata and records from the journal, records it does not know from their fragments),
// what was lost is marked, and the normal report assembly writes the report.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "recovery/FragmentScan.h"
#include "recovery/JournalFormat.h"
#include "recovery/RunFolders.h"
#include "recovery/SuiteLogAccess.h"
#include "suitelog/DurableFile.h"
#include "suitelog/RunLayout.h"
#include "testlog/FragmentHead.h"
#include "testlog/MessageLine.h"

#include <baseutil/Exceptions.h>
#include <baseutil/TimeFormat.h>
#include <baseutil/Utf8.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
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
constexpr const char* kLostLinesText =
    "Lines of this test were lost: its fragment is shorter than the run had written it.";
// Lost records shown in the gaps between positions: at most one for each position on disk,
// and this many more.
constexpr std::uint64_t kFilledGapsBeyondPresent = 16;

[[noreturn]] void Fail(const std::string& message)
{
    throw CZKRunTimeException(message.c_str());
}

// The whole of a regular file, never read through a link; nothing when it is no regular
// file or cannot be read.
std::optional<std::string> ReadRegularFile(const fs::path& file)
{
    platform::ReadOnlyFile in;
    if (in.Open(platform::NarrowFromPath(file)))
        return std::nullopt;
    std::string text;
    std::vector<char> block(64 * 1024);
    for (;;)
    {
        std::size_t got = 0;
        if (in.ReadAt(text.size(), block.data(), block.size(), got))
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(block.data(), got);
    }
}

// True when the file ends as a finished report ends.
bool EndsWithTail(const fs::path& report)
{
    std::string tail(kReportTail);
    if (platform::kTextModeUsesCrLf)
    {
        std::string crlf;
        for (const char c : tail)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        tail = crlf;
    }
    return FileEndsWith(report, tail);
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

// A work file, made new: whatever stood at its name (a file, a link: removed as itself, never
// what it points to) is gone first, and the file is created exclusively, so nothing is ever
// written through a link. Lines are written as the fragment writer writes them.
class WorkFile
{
public:
    explicit WorkFile(const fs::path& file) : m_Path(file)
    {
        const std::string path = PathText(file);
        if (platform::KindOf(path) != platform::EntryKind::Missing)
        {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
        if (m_File.CreateNew(path))
            throw std::ios_base::failure("cannot create " + platform::Utf8FromPath(file));
    }

    void Append(std::string_view bytes)
    {
        if (m_File.Append(bytes))
            throw std::ios_base::failure("cannot write " + platform::Utf8FromPath(m_Path));
    }

    // Text as a text-mode stream stores it.
    void AppendText(std::string_view text)
    {
        if (!platform::kTextModeUsesCrLf)
            return Append(text);
        std::string stored;
        for (const char c : text)
            stored += c == '\n' ? std::string("\r\n") : std::string(1, c);
        Append(stored);
    }

    void AppendHead(const std::string& name)
    {
        std::string head(testreport::kFragmentHeadPrefix);
        for (const char c : name)
            head.push_back(c == '\r' || c == '\n' ? ' ' : c);
        head.append("<HR></DIV>\n");
        AppendText(head);
    }

    void AppendMessage(TEST_STATUS status, const std::string& message)
    {
        std::string line;
        testreport::BuildMessageLine(line, status, message.c_str(), nullptr);
        AppendText(line);
    }

    // The first `count` bytes of a fragment, byte for byte.
    void AppendFrom(const fs::path& fragment, std::uint64_t count)
    {
        platform::ReadOnlyFile in;
        if (in.Open(PathText(fragment)))
            throw std::ios_base::failure("cannot open " + platform::Utf8FromPath(fragment));
        std::vector<char> block(64 * 1024);
        std::uint64_t done = 0;
        while (done < count)
        {
            const std::size_t piece =
                static_cast<std::size_t>(std::min<std::uint64_t>(count - done, block.size()));
            std::size_t got = 0;
            if (in.ReadAt(done, block.data(), piece, got))
                throw std::ios_base::failure("cannot read " + platform::Utf8FromPath(fragment));
            if (got == 0)
                break;
            Append(std::string_view(block.data(), got));
            done += got;
        }
    }

private:
    static std::string PathText(const fs::path& path) { return platform::NarrowFromPath(path); }

    fs::path m_Path;
    platform::AppendOnlyFile m_File;
};

// `index` is the record's number in the report, which its anchor names; it is never more
// than the records on disk.
CTestLog NewRecord(const std::string& name, const std::string& path, std::uint64_t index)
{
    return CTestLog(name.c_str(), path.c_str(), static_cast<int>(index));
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

const char* TextOrNull(const OptionalText& text)
{
    return text ? text->c_str() : nullptr;
}

// The elapsed time the run's journal kept; for a journal of an older writer, the whole
// seconds between the record's times (never a measurement of the recovering process).
std::chrono::microseconds ElapsedOf(const RecordState& state)
{
    if (state.elapsedMicroseconds >= 0)
        return std::chrono::microseconds(state.elapsedMicroseconds);
    if (state.startTicks == 0 || state.stopTicks == 0 || state.stopTicks < state.startTicks)
        return std::chrono::microseconds(0);
    // Unsigned: times far apart (a hostile journal's) wrap instead of overflowing.
    constexpr std::uint64_t kTicksPerMicrosecond = kZkTicksPerSecond / 1000000;
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(state.stopTicks) - static_cast<std::uint64_t>(state.startTicks);
    return std::chrono::microseconds(static_cast<std::int64_t>(ticks / kTicksPerMicrosecond));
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
    record.ElapsedTime(ElapsedOf(state));
    if (state.skipped)
        record.Skip(TextOrNull(state.skipReason));
    record.JUnitIdentity(TextOrNull(state.junitClassName), TextOrNull(state.junitCaseName));
}

std::string PathText(const fs::path& path)
{
    return platform::NarrowFromPath(path);
}

class Recovery
{
public:
    explicit Recovery(const std::string& logDirectory)
        : m_LogDirectoryText(logDirectory), m_Folder(platform::PathFromNarrow(logDirectory)),
          m_LogDirectory(layout::RunLogDirectory(m_Folder)),
          m_Temp(layout::RunTempDirectory(m_Folder)),
          m_RunNumber(layout::NumberedTempDirectory(m_Folder).value_or(1))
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
            // The report is whole; the JUnit file beside it may not be, or may not have been
            // begun when the run died (then only ZK_JUNIT_REPORT can ask for it).
            if (TornJUnitFile(*whole) || (JUnitReportWanted() && !JUnitFileBegun(*whole)))
                BuildSuite()->CreateJUnitFile();
            return PathText(*whole);
        }
        const fs::path report = ReportPath();
        std::unique_ptr<CTestSuiteLog> suite = BuildSuite();
        // With ZK_JUNIT_REPORT set, CreateReportFile writes the JUnit file itself.
        suite->CreateReportFile();
        // The JUnit file says what the report says; the report is what recovery promises,
        // so a JUnit file that cannot be written does not fail it.
        if (JUnitFileBegun(report) && !JUnitReportWanted())
        {
            try
            {
                suite->CreateJUnitFile();
            }
            catch (const std::exception&)
            {
            }
        }
        return PathText(report);
    }

    const std::vector<std::string>& Notices() const noexcept { return m_Notices; }

private:
    // True for a run; false for an empty temporary directory, which a finished run's
    // clean-up may leave. Fails for a folder that holds no run.
    bool CheckIsRun() const
    {
        switch (KindOfRunFolder(m_Folder))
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
        if (!m_NameFromJournal && m_RunNumber == 1)
        {
            // Without the run's name, the one finished report here is the run's: the
            // clean-up may have removed the journal before it died. Beside other runs'
            // reports (runs of the same second, a numbered run's log directory) none is
            // taken for it.
            std::optional<fs::path> only;
            std::size_t reports = 0;
            for (const fs::directory_entry& entry : fs::directory_iterator(m_LogDirectory))
            {
                if (!layout::HasReportExtension(entry.path()))
                    continue;
                ++reports;
                if (platform::KindOf(PathText(entry.path())) == platform::EntryKind::File &&
                    EndsWithTail(entry.path()))
                    only = entry.path();
            }
            if (reports == 1 && only)
                return only;
        }
        const fs::path report = ReportPath();
        if (platform::KindOf(PathText(report)) == platform::EntryKind::File && EndsWithTail(report))
            return report;
        return std::nullopt;
    }

    // True when the JUnit file beside the report exists but does not end as a finished one,
    // or when only its new file is there: the run died before it renamed the first one.
    static bool TornJUnitFile(const fs::path& report)
    {
        fs::path junit = report;
        junit.replace_extension(platform::PathFromNarrow(".xml"));
        const std::string junitText = PathText(junit);
        switch (platform::KindOf(junitText))
        {
        case platform::EntryKind::File:
            return !FileEndsWith(junit, kJUnitTail);
        case platform::EntryKind::Missing:
            return platform::KindOf(testreport::PartialPath(junitText)) !=
                   platform::EntryKind::Missing;
        default:
            return false;
        }
    }

    // True when the run began a JUnit file beside the report: a JUnit file, whole or torn,
    // or the new file of one that was being written. The journal does not say whether the
    // run asked for one (ZK_JUNIT_REPORT is read at each report, which a dead run never
    // reached), so a run that shows no sign of one gets none: writing it for every dead run
    // would cost more than the report itself.
    static bool JUnitFileBegun(const fs::path& report)
    {
        fs::path junit = report;
        junit.replace_extension(platform::PathFromNarrow(".xml"));
        const std::string junitText = PathText(junit);
        return platform::KindOf(junitText) != platform::EntryKind::Missing ||
               platform::KindOf(testreport::PartialPath(junitText)) != platform::EntryKind::Missing;
    }

    // Any non-empty value asks for the JUnit file beside the report, as for a run's report.
    static bool JUnitReportWanted()
    {
        const char* value = std::getenv("ZK_JUNIT_REPORT");
        return value && *value;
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
        m_Settings.logFileName = layout::NumberedLogFileName(
            layout::LogFileName(*m_Settings.logFileNameStem, stamp), m_RunNumber);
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
        FindFragments();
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
        if (JournalRefused())
            suite.AddMeta("Recovered-Journal",
                          "broken: it is not a regular file and was not read; settings and "
                          "records are rebuilt from the fragments");
        else if (!m_Journal.present && !m_Journal.broken)
            suite.AddMeta("Recovered-Journal", "none: the run kept no journal");
        else if (m_Journal.broken)
            suite.AddMeta("Recovered-Journal",
                          "broken: settings and records after its last line are rebuilt from "
                          "the fragments");
        else if (JournalTruncated())
            suite.AddMeta("Recovered-Journal",
                          "truncated: records after its last whole line are rebuilt from the "
                          "fragments, their verdicts not known");
    }

    // The journal, read as a regular file only: a link or any other entry in its place is not
    // read, and the run is recovered as one whose journal is broken.
    std::string ReadWhole(const fs::path& file)
    {
        std::optional<std::string> text = ReadRegularFile(file);
        if (!text)
        {
            m_JournalRefused = true;
            return {};
        }
        return std::move(*text);
    }

    bool JournalRefused() const
    {
        const platform::EntryKind kind =
            platform::KindOf(PathText(m_Temp / platform::PathFromNarrow(layout::kJournalFileName)));
        return m_JournalRefused ||
               (kind != platform::EntryKind::Missing && kind != platform::EntryKind::File);
    }

    // A journal whose verdicts can be trusted up to its end.
    bool JournalWhole() const
    {
        return m_Journal.present && !m_Journal.broken && !JournalRefused();
    }

    // The journal ends inside a line, or fragments stand beyond the record after its last one.
    bool JournalTruncated() const
    {
        if (!JournalWhole())
            return false;
        return m_Journal.truncated || FragmentsBeyondJournal();
    }

    // Fragments beyond the record after the journal's last one: the journal lost lines.
    bool FragmentsBeyondJournal() const
    {
        return !m_FragmentPositions.empty() && *m_FragmentPositions.rbegin() > LastJournaled() + 1;
    }

    std::uint64_t LastJournaled() const
    {
        return m_Journal.records.empty() ? 0 : m_Journal.records.back().position;
    }

    fs::path FragmentPath(std::uint64_t position) const
    {
        return m_Temp / platform::PathFromNarrow(layout::FragmentFileName(position));
    }

    fs::path WorkPath(const std::string& name) const
    {
        return m_Temp / platform::PathFromNarrow(layout::RecoveryWorkFileName(name));
    }

    // The fragments on disk that are regular files, by position; a link or any other entry
    // named like a fragment stands for a lost fragment.
    void FindFragments()
    {
        if (m_FragmentsFound)
            return;
        m_FragmentsFound = true;
        for (const std::uint64_t position : FragmentPositions(m_Temp))
            m_FragmentPositions.insert(position);
    }

    bool FragmentIsFile(std::uint64_t position) const
    {
        return m_FragmentPositions.count(position) != 0 &&
               platform::KindOf(PathText(FragmentPath(position))) == platform::EntryKind::File;
    }

    // The positions shown: those the fragments and the journal's record lines name, and the
    // gaps between them as lost records while the gaps together hold no more positions than
    // stand on disk (and a few): a number written on disk never makes the work grow by itself.
    std::vector<std::uint64_t>
    ShownPositions(const std::map<std::uint64_t, const RecordState*>& known) const
    {
        std::set<std::uint64_t> present(m_FragmentPositions);
        for (const auto& entry : known)
            present.insert(entry.first);
        std::uint64_t budget = present.size() + kFilledGapsBeyondPresent;
        std::vector<std::uint64_t> shown;
        std::uint64_t previous = 0;
        for (const std::uint64_t position : present)
        {
            const std::uint64_t gap = position - previous - 1;
            if (gap <= budget)
            {
                budget -= gap;
                for (std::uint64_t lost = previous + 1; lost < position; ++lost)
                    shown.push_back(lost);
            }
            shown.push_back(position);
            previous = position;
        }
        return shown;
    }

    void AddRecords(CTestSuiteLog& suite)
    {
        FindFragments();
        std::map<std::uint64_t, const RecordState*> known;
        for (const RecordState& state : m_Journal.records)
            known[state.position] = &state;
        const std::vector<std::uint64_t> shown = ShownPositions(known);

        bool unfinished = false;
        std::uint64_t index = 0; // the record's number in the report
        for (const std::uint64_t position : shown)
        {
            ++index;
            const auto found = known.find(position);
            const RecordState* state = found == known.end() ? nullptr : found->second;
            const bool exists = FragmentIsFile(position);
            const FragmentEnd end =
                exists ? ReadFragmentEnd(FragmentPath(position)) : FragmentEnd();
            // The last record is unfinished when the journal never saw it left or closed, or
            // when its fragment grew past the size the journal noted then.
            const bool grown = state && state->fragmentSize >= 0 &&
                               end.size > static_cast<std::uint64_t>(state->fragmentSize);
            const bool reopened = std::find(m_Journal.reopened.begin(), m_Journal.reopened.end(),
                                            position) != m_Journal.reopened.end();
            unfinished = position == shown.back() && (!state || grown || reopened);

            Slot slot{position, index, state, exists && end.readable};
            if (unfinished)
                testreport::SuiteLogAccess::AddRecord(suite, Unfinished(slot));
            else if (state && slot.exists)
                testreport::SuiteLogAccess::AddRecord(suite, Known(slot, end));
            else
                testreport::SuiteLogAccess::AddRecord(suite, Unknown(slot));
        }
        if (!unfinished && !m_Journal.reportStarted)
            testreport::SuiteLogAccess::AddRecord(suite, EndedEarly(index + 1));
    }

    // One record to rebuild: its fragment's position, its number in the report, what the
    // journal holds of it, and whether its fragment is a regular file on disk.
    struct Slot
    {
        std::uint64_t position;
        std::uint64_t index;
        const RecordState* state;
        bool exists;
    };

    // The journal holds no verdict of a record it has no line of, except of the one the run
    // was inside when it died: the record after the journal's last one, when no fragment
    // stands beyond it. (A last line torn by a death inside its write loses no record.)
    bool VerdictNotKnown(const Slot& slot) const
    {
        if (slot.state)
            return false;
        return !JournalWhole() || FragmentsBeyondJournal() || slot.position != LastJournaled() + 1;
    }

    // Lines lost from a fragment that the journal saw longer.
    bool LostLines(const Slot& slot, std::uint64_t size) const
    {
        return slot.state && slot.state->fragmentSize > 0 &&
               size < static_cast<std::uint64_t>(slot.state->fragmentSize);
    }

    // A record the journal knows, its fragment on disk: the fragment as it stands when it ends
    // whole and is as long as the journal saw it, else a work copy of its complete part with
    // its torn message shown and the loss marked.
    CTestLog Known(const Slot& slot, const FragmentEnd& end)
    {
        const bool lost = LostLines(slot, end.size);
        fs::path file = FragmentPath(slot.position);
        FragmentScan scan;
        if (!end.whole || lost)
        {
            scan = ScanFragment(file);
            if (scan.complete < scan.size || lost)
                file = Rewritten(slot, scan, lost, nullptr);
        }
        CTestLog record = NewRecord(slot.state->name.value_or(""), PathText(file), slot.index);
        ApplyState(record, *slot.state);
        return record;
    }

    // A work copy of a fragment's complete part, then its torn message, the mark of lost lines
    // and the closing text, each where there is one.
    fs::path Rewritten(const Slot& slot, const FragmentScan& scan, bool lost, const char* closing)
    {
        const fs::path path = WorkPath(std::to_string(slot.position));
        WorkFile work(path);
        m_Work.Add(path);
        if (slot.exists)
            work.AppendFrom(FragmentPath(slot.position), scan.complete);
        if (!scan.torn.empty())
        {
            std::string torn = WithoutCarriageReturns(scan.torn);
            DropTornCharacter(torn);
            work.AppendMessage(TS_ABORT, "Incomplete message: " + torn);
        }
        if (lost)
            work.AppendMessage(TS_ABORT, kLostLinesText);
        if (closing)
            work.AppendMessage(TS_ABORT, closing);
        return path;
    }

    // A record the journal does not know (or whose fragment is gone): its counters are
    // counted from its messages, its name taken from its fragment head, its verdict not known.
    CTestLog Unknown(const Slot& slot)
    {
        FragmentScan scan;
        fs::path fragment = FragmentPath(slot.position);
        if (slot.exists)
            scan = ScanFragment(fragment);
        const bool lost = LostLines(slot, scan.size);
        if (!slot.exists || scan.complete < scan.size || lost)
            fragment = Rewritten(slot, scan, lost, nullptr);
        CTestLog record =
            NewRecord(NameOf(slot.position, slot.state, scan), PathText(fragment), slot.index);
        if (slot.state)
        {
            ApplyState(record, *slot.state);
            return record;
        }
        CountInto(record, scan.aborts, scan.failures, scan.warnings, scan.infos, scan.unknowns);
        record.IsActualTest(true);
        record.TestStatus(TS_ABORT);
        testreport::SuiteLogAccess::MarkVerdictNotKnown(record);
        return record;
    }

    // The record the run was inside when it died: aborted, with its torn message shown
    // and a closing line that says where the run ended.
    CTestLog Unfinished(const Slot& slot)
    {
        FragmentScan scan;
        if (slot.exists)
            scan = ScanFragment(FragmentPath(slot.position));
        const fs::path work = Rewritten(slot, scan, false, kUnfinishedText);

        CTestLog record =
            NewRecord(NameOf(slot.position, slot.state, scan), PathText(work), slot.index);
        if (slot.state)
            ApplyState(record, *slot.state);
        else
            CountInto(record, scan.aborts, scan.failures, scan.warnings, scan.infos, scan.unknowns);
        record.IsActualTest(true);
        record.TestStatus(TS_ABORT);
        record.IncrAborts();
        if (VerdictNotKnown(slot))
            testreport::SuiteLogAccess::MarkVerdictNotKnown(record);
        return record;
    }

    CTestLog EndedEarly(std::uint64_t index)
    {
        const fs::path path = WorkPath("end");
        WorkFile work(path);
        m_Work.Add(path);
        work.AppendHead(kEndedEarlyName);
        work.AppendMessage(TS_ABORT, kEndedEarlyText);
        CTestLog record = NewRecord(kEndedEarlyName, PathText(path), index);
        record.TestStatus(TS_ABORT);
        record.IncrAborts();
        return record;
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
    fs::path m_Folder; // as named: the log directory or the run's "temp (k)"
    fs::path m_LogDirectory;
    fs::path m_Temp;
    std::uint64_t m_RunNumber; // the k of "temp (k)", 1 for "temp"
    JournalContents m_Journal;
    SuiteSettings m_Settings;
    bool m_NameFromJournal = false;
    bool m_JournalRefused = false;               // a journal that is no regular file, not read
    std::set<std::uint64_t> m_FragmentPositions; // the positions that fragment names give
    bool m_FragmentsFound = false;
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
