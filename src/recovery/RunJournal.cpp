// The run journal: the suite observer that notes on disk what would otherwise be lost with
// the process (names, settings, metadata, each record's status and counters), so that the
// report of a run whose application died can be rebuilt, and the registry that keys each
// journal by its suite log.
//
// The journal belongs to the suite log but lives here, so that the exported classes carry no
// member for it. It is on unless ZK_RECOVERY_STATE is "0" when the suite log is constructed;
// the run's lock, which tells a live run from a dead one, is taken either way.
// No event throws: a journal that cannot be written is marked broken and the run goes on.
#include "platform/platform.h"
#include "recovery/JournalFormat.h"
#include "recovery/SuiteLogAccess.h"
#include "suitelog/DurableFile.h"
#include "suitelog/RunLayout.h"
#include "suitelog/SuiteObserver.h"
#include "suitelog/Switches.h"

#include <testreport/TestSuiteLog.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testreport::journal
{

namespace
{

using recovery::RecordState;
using recovery::SuiteSettings;
using Guard = std::lock_guard<platform::ProcessLock>;

// On unless switched off.
bool JournalWanted()
{
    return SwitchIsOn("ZK_RECOVERY_STATE", true);
}

// One suite's journal, or (with the journal turned off) only the run's lock. Every write
// is one whole line (or a block of whole lines) in one system write; after the first
// failure nothing more is written.
class RunJournal
{
public:
    // The run's lock; a run without journal says so in its lock file.
    void StartWithoutJournal(std::string_view tempDirectory)
    {
        m_TempDirectory = tempDirectory;
        m_Broken = true;
        if (!m_RunLock.TryLock(layout::JoinPath(tempDirectory, layout::kLockFileName), true))
            m_RunLock.Write(layout::kJournalOffText);
    }

    bool Start(std::string_view tempDirectory, const SuiteSettings& settings)
    {
        m_TempDirectory = tempDirectory;
        // A lock that cannot be taken leaves the run without liveness, not without journal.
        m_RunLock.TryLock(layout::JoinPath(tempDirectory, layout::kLockFileName), true);
        if (m_File.Open(layout::JoinPath(tempDirectory, layout::kJournalFileName)))
        {
            m_Broken = true;
            return true;
        }
        Guard guard(m_Lock);
        m_Settings = settings;
        SuiteLogAccess::NoteRunHead(m_Settings);
        AppendLocked(std::string(recovery::kJournalHeader) + recovery::SuiteLine(m_Settings));
        return true;
    }

    const std::string& TempDirectory() const noexcept { return m_TempDirectory; }

    void Settings(SuiteSettings settings)
    {
        Guard guard(m_Lock);
        settings.KeepRunHead(m_Settings);
        if (settings == m_Settings)
            return;
        m_Settings = settings;
        AppendLocked(recovery::SuiteLine(settings));
    }

    void Append(const std::string& text)
    {
        Guard guard(m_Lock);
        AppendLocked(text);
    }

    // The record's line, unless the journal holds the same state for it already and its
    // file is closed (so that its fragment cannot have grown since). The fragment's size
    // is noted for a record whose file is still open; a closed one can grow only after an
    // "open" line.
    bool RecordLine(const CTestLog& record, std::uint64_t position, std::string& lines)
    {
        RecordState state = RecordStateOf(record, position);
        Guard guard(m_Lock);
        if (m_Records.size() < position)
            m_Records.resize(position);
        RecordState& last = m_Records[position - 1];
        if (!record.IsOpen() && last.position == position && last.SameAs(state))
            return false;
        if (!record.IsOpen() || platform::FileSizeOf(record.TestFileName(), state.fragmentSize))
            state.fragmentSize = -1;
        lines += recovery::RecordLine(state);
        last = std::move(state);
        return true;
    }

    // The "open" line of a record that the journal saw closed before.
    bool Reopened(std::uint64_t position, std::string& line)
    {
        Guard guard(m_Lock);
        if (m_Records.size() < position || m_Records[position - 1].position != position)
            return false;
        m_Records[position - 1].position = 0; // its next line is written whatever it holds
        line = recovery::OpenLine(position);
        return true;
    }

    // Brings the lines written so far to the device. A sync that fails is left undone: the
    // lines stay written, as without the switch.
    void Sync()
    {
        Guard guard(m_Lock);
        if (!m_Broken)
            m_File.Sync();
    }

    void End() noexcept
    {
        Guard guard(m_Lock);
        m_File.Close();
        m_RunLock.Unlock();
        m_Broken = true; // nothing more is written
    }

private:
    void AppendLocked(std::string_view text)
    {
        if (m_Broken)
            return;
        if (!m_File.Append(text))
            return;
        // The failed write may have left part of a line: end it, then say why the journal
        // stops here (when the file takes that much).
        m_Broken = true;
        m_File.Append("\n");
        m_File.Append(recovery::kBrokenLine);
    }

    platform::ProcessLock m_Lock;
    platform::AppendOnlyFile m_File;
    platform::FileLock m_RunLock;
    bool m_Broken = false;
    std::string m_TempDirectory;
    SuiteSettings m_Settings;
    std::vector<RecordState> m_Records; // the last state written, by position - 1
};

struct Entry
{
    const CTestSuiteLog* suite;
    std::shared_ptr<RunJournal> journal;
    bool journaled; // false: the entry holds only the run's lock
};

// The journals of the suite logs alive in the process. Records find theirs by the folder of
// their fragment file, which is the suite's temporary directory.
platform::ProcessLock g_RegistryLock;
std::vector<Entry> g_Journals;
std::atomic<std::size_t> g_JournalCount{0}; // the journaled entries

// Called with the registry's lock held.
std::size_t JournaledCount() noexcept
{
    std::size_t count = 0;
    for (const Entry& entry : g_Journals)
        count += entry.journaled ? 1 : 0;
    return count;
}

std::shared_ptr<RunJournal> Find(const CTestSuiteLog& suite)
{
    if (g_JournalCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    Guard guard(g_RegistryLock);
    for (const Entry& entry : g_Journals)
    {
        if (entry.suite == &suite && entry.journaled)
            return entry.journal;
    }
    return nullptr;
}

// The n of ".../Test.n.html", and the folder before it; false for any other name.
bool SplitFragmentPath(std::string_view path, std::string_view& folder, std::uint64_t& position)
{
    const std::size_t separator = path.find_last_of(platform::kPathSeparator);
    if (separator == std::string_view::npos)
        return false;
    const std::optional<std::uint64_t> found = layout::FragmentPosition(path.substr(separator + 1));
    if (!found)
        return false;
    folder = path.substr(0, separator);
    position = *found;
    return true;
}

// The journal's side of the suite's events; its lock is taken after the core's are let go.
class JournalObserver final : public SuiteObserver
{
public:
    void SuiteStarted(const CTestSuiteLog& suite, std::string_view tempDirectory) noexcept override;
    void SettingsChanged(const CTestSuiteLog& suite) noexcept override;
    void MetaAdded(const CTestSuiteLog& suite, std::size_t index, const std::string& name,
                   const std::string& content) noexcept override;
    void RecordLeft(const CTestSuiteLog& suite, const CTestLog& record) noexcept override;
    void RecordOpened(const CTestLog& record) noexcept override;
    void RecordClosed(const CTestLog& record) noexcept override;
    void ReportStarted(const CTestSuiteLog& suite) noexcept override;
    void SuiteEnded(const CTestSuiteLog& suite) noexcept override;
};

void JournalObserver::SuiteStarted(const CTestSuiteLog& suite,
                                   std::string_view tempDirectory) noexcept
{
    try
    {
        // The lock is taken whatever the switch says: it tells a live run from a dead one.
        const bool journaled = JournalWanted();
        auto journal = std::make_shared<RunJournal>();
        if (journaled)
            journal->Start(tempDirectory, SettingsOf(suite));
        else
            journal->StartWithoutJournal(tempDirectory);
        Guard guard(g_RegistryLock);
        g_Journals.push_back({&suite, std::move(journal), journaled});
        g_JournalCount.store(JournaledCount(), std::memory_order_release);
    }
    catch (...)
    {
        // Out of memory: the run goes on without a journal.
    }
}

void JournalObserver::SettingsChanged(const CTestSuiteLog& suite) noexcept
{
    try
    {
        if (const auto journal = Find(suite))
            journal->Settings(SettingsOf(suite));
    }
    catch (...)
    {
    }
}

void JournalObserver::MetaAdded(const CTestSuiteLog& suite, std::size_t index,
                                const std::string& name, const std::string& content) noexcept
{
    try
    {
        if (const auto journal = Find(suite))
            journal->Append(recovery::MetaLine({index, name, content}));
    }
    catch (...)
    {
    }
}

void JournalObserver::RecordLeft(const CTestSuiteLog& suite, const CTestLog& record) noexcept
{
    try
    {
        const auto journal = Find(suite);
        if (!journal)
            return;
        std::string line;
        if (journal->RecordLine(record, suite.TestLogCount(), line))
            journal->Append(line);
    }
    catch (...)
    {
    }
}

// The journal of the suite whose temporary directory holds the record's fragment, and the
// record's position; null for a record of no journaled suite.
std::shared_ptr<RunJournal> JournalOf(const CTestLog& record, std::uint64_t& position)
{
    if (g_JournalCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    const char* path = record.TestFileName();
    std::string_view folder;
    if (!path || !SplitFragmentPath(path, folder, position))
        return nullptr;
    Guard guard(g_RegistryLock);
    for (const Entry& entry : g_Journals)
    {
        if (entry.journaled && entry.journal->TempDirectory() == folder)
            return entry.journal;
    }
    return nullptr;
}

void JournalObserver::RecordClosed(const CTestLog& record) noexcept
{
    try
    {
        std::uint64_t position = 0;
        std::string line;
        if (const auto journal = JournalOf(record, position))
        {
            if (journal->RecordLine(record, position, line))
                journal->Append(line);
            if (SyncOnCloseWanted())
                journal->Sync();
        }
    }
    catch (...)
    {
    }
}

// A record opened again after the journal saw it closed is unfinished until it is closed
// once more.
void JournalObserver::RecordOpened(const CTestLog& record) noexcept
{
    try
    {
        std::uint64_t position = 0;
        std::string line;
        if (const auto journal = JournalOf(record, position))
        {
            if (journal->Reopened(position, line))
                journal->Append(line);
        }
    }
    catch (...)
    {
    }
}

// Every record as it stands, and the number of metadata items before the report's own.
void JournalObserver::ReportStarted(const CTestSuiteLog& suite) noexcept
{
    try
    {
        const auto journal = Find(suite);
        if (!journal)
            return;
        journal->Settings(SettingsOf(suite));
        // One write for the whole block: a death inside it tears at most its last line.
        std::string lines;
        const std::size_t count = suite.TestLogCount();
        for (std::size_t position = 1; position <= count; ++position)
            journal->RecordLine(*suite.TestLogAt(position), position, lines);
        lines += recovery::ReportLine(suite.GetMetaItems().size());
        journal->Append(lines);
    }
    catch (...)
    {
    }
}

// Closes the journal and drops the run's lock.
void JournalObserver::SuiteEnded(const CTestSuiteLog& suite) noexcept
{
    std::shared_ptr<RunJournal> journal;
    {
        Guard guard(g_RegistryLock);
        for (auto it = g_Journals.begin(); it != g_Journals.end(); ++it)
        {
            if (it->suite == &suite)
            {
                journal = std::move(it->journal);
                g_Journals.erase(it);
                break;
            }
        }
        g_JournalCount.store(JournaledCount(), std::memory_order_release);
    }
    if (journal)
        journal->End();
}

// Installed while the library is loaded, after the registry above exists.
JournalObserver g_Observer;
struct Installer
{
    Installer() noexcept { InstallSuiteObserver(&g_Observer); }
} g_Installer;

} // namespace

} // namespace testreport::journal
