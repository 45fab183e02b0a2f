// The runs on disk as a recovery sees them: which folders hold a run, whether a run is
// alive, which runs left their temporary files behind, and removing a recovered run's
// temporary files. A folder named "temp" or "temp (k)" may be anyone's: only what a run
// leaves makes it a run, and only the files a run names are removed, each by name, no link
// followed. A run is named by its log directory (the run in "temp") or by its numbered
// temporary directory "temp (k)" itself.
#include "recovery/RunFolders.h"

#include "platform/platform.h"
#include "suitelog/RunLayout.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

namespace platform = testreport::platform;
namespace layout = testreport::layout;

namespace fs = std::filesystem;

namespace
{

platform::EntryKind KindAt(const fs::path& path)
{
    return platform::KindOf(platform::NarrowFromPath(path));
}

fs::path LockFile(const fs::path& temp)
{
    return temp / platform::PathFromNarrow(layout::kLockFileName);
}

// True when the real directory `temp` holds one of the files that only a run leaves.
bool HoldsRunFiles(const fs::path& temp)
{
    std::error_code error;
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = platform::Utf8FromPath(it->path().filename());
        const bool runName = name == layout::kJournalFileName || name == layout::kLockFileName ||
                             layout::FragmentPosition(name);
        if (runName && KindAt(it->path()) == platform::EntryKind::File)
            return true;
    }
    return false;
}

// The last level of the folder's path, also for a path ending in a separator.
std::string LastLevel(const fs::path& folder)
{
    fs::path path = folder;
    if (!path.has_filename())
        path = path.parent_path();
    return platform::Utf8FromPath(path.filename());
}

// The last bytes of a finished report, which is written in text mode.
std::string ReportTail()
{
    std::string tail;
    for (const char c : std::string_view("</DIV>\n</BODY></HTML>\n"))
        tail += c == '\n' && platform::kTextModeUsesCrLf ? std::string("\r\n") : std::string(1, c);
    return tail;
}

// Every ".html" and ".xml" file directly in the log directory ends as it does when
// finished, and one of the reports does: the fragments are no longer needed.
bool OutputsAreWhole(const fs::path& logDirectory, std::string& reason)
{
    const fs::path junitExtension = platform::PathFromNarrow(".xml");
    bool report = false;
    std::error_code error;
    for (fs::directory_iterator it(logDirectory, error), end; !error && it != end;
         it.increment(error))
    {
        const fs::path& file = it->path();
        const bool isReport = layout::HasReportExtension(file);
        if (!isReport && file.extension() != junitExtension)
            continue;
        if (KindAt(file) != platform::EntryKind::File)
            continue;
        const bool whole = testreport::recovery::FileEndsWith(
            file, isReport ? ReportTail() : std::string(testreport::recovery::kJUnitTail));
        if (!whole)
        {
            reason = platform::Utf8FromPath(file.filename()) + " is not whole";
            return false;
        }
        report = report || isReport;
    }
    if (error)
    {
        reason = error.message();
        return false;
    }
    if (!report)
        reason = "no whole report stands in the log directory";
    return report;
}

} // namespace

namespace testreport::recovery
{

CTestSuiteLog::RunFolder KindOfRunFolder(const fs::path& folder)
{
    using RunFolder = CTestSuiteLog::RunFolder;
    switch (KindAt(folder))
    {
    case platform::EntryKind::Missing:
        return RunFolder::Missing;
    case platform::EntryKind::Directory:
    case platform::EntryKind::Link: // a folder named through a link is the user's choice
        break;
    default:
        return RunFolder::NotAFolder;
    }
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return RunFolder::NotAFolder;
    const fs::path temp = layout::RunTempDirectory(folder);
    switch (KindAt(temp))
    {
    case platform::EntryKind::Missing:
        return layout::IsDateStamp(LastLevel(folder)) ? RunFolder::NoTempDirectory
                                                      : RunFolder::NotALogDirectory;
    case platform::EntryKind::Directory:
        return HoldsRunFiles(temp) ? RunFolder::Run : RunFolder::NotARun;
    default:
        return RunFolder::NotARun;
    }
}

std::string LockFileText(const fs::path& temp)
{
    const fs::path lock = LockFile(temp);
    if (KindAt(lock) != platform::EntryKind::File)
        return {};
    std::ifstream in(lock, std::ios::in | std::ios::binary);
    // A lock file holds a few bytes; anything longer is not one of ours.
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

bool FileEndsWith(const fs::path& file, std::string_view tail)
{
    if (KindAt(file) != platform::EntryKind::File)
        return false;
    std::ifstream in(file, std::ios::in | std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < static_cast<std::streamoff>(tail.size()))
        return false;
    in.seekg(size - static_cast<std::streamoff>(tail.size()));
    std::string end(tail.size(), '\0');
    in.read(end.data(), static_cast<std::streamsize>(end.size()));
    return in.gcount() == static_cast<std::streamsize>(end.size()) && end == tail;
}

} // namespace testreport::recovery

CTestSuiteLog::RunFolder CTestSuiteLog::KindOfRunFolder(const char* folder)
{
    if (!folder || !*folder)
        return RunFolder::Missing;
    return testreport::recovery::KindOfRunFolder(platform::PathFromNarrow(folder));
}

bool CTestSuiteLog::CanTellLiveness(const char* logDirectory)
{
    if (!logDirectory)
        return false;
    const fs::path temp = layout::RunTempDirectory(platform::PathFromNarrow(logDirectory));
    return KindAt(temp) == platform::EntryKind::Directory &&
           KindAt(LockFile(temp)) == platform::EntryKind::File;
}

bool CTestSuiteLog::IsRunBeingRecovered(const char* logDirectory)
{
    if (!logDirectory)
        return false;
    const fs::path lockFile = layout::RunTempDirectory(platform::PathFromNarrow(logDirectory)) /
                              platform::PathFromNarrow(layout::kRecoveryLockFileName);
    if (KindAt(lockFile) != platform::EntryKind::File)
        return false;
    platform::FileLock lock;
    return lock.TryLock(platform::NarrowFromPath(lockFile), false) == platform::LockHeldError();
}

bool CTestSuiteLog::IsRunAlive(const char* logDirectory)
{
    if (!logDirectory || !CanTellLiveness(logDirectory))
        return false;
    const fs::path lockFile =
        LockFile(layout::RunTempDirectory(platform::PathFromNarrow(logDirectory)));
    platform::FileLock lock;
    return lock.TryLock(platform::NarrowFromPath(lockFile), false) == platform::LockHeldError();
}

std::optional<std::vector<std::string>> CTestSuiteLog::RunsLeftBehind(const char* folder)
{
    fs::path top;
    if (folder)
    {
        top = platform::PathFromNarrow(folder);
    }
    else
    {
        fs::path documents;
        if (platform::FindDocumentsFolder(documents))
            return std::nullopt;
        top = layout::StemDirectory(documents);
    }
    std::vector<std::string> runs;
    std::error_code error;
    if (!fs::is_directory(top, error))
        return runs;
    for (auto it = fs::recursive_directory_iterator(
             top, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (error)
            break;
        if (!it->is_directory(error))
            continue;
        const std::optional<std::uint64_t> number =
            layout::TemporaryDirectoryNumber(platform::Utf8FromPath(it->path().filename()));
        if (!number)
            continue;
        // The run in "temp" is named by its log directory, as it always was; one in
        // "temp (k)" by that folder.
        const fs::path run = *number == 1 ? it->path().parent_path() : it->path();
        if (testreport::recovery::KindOfRunFolder(run) != RunFolder::Run)
            continue;
        runs.push_back(platform::NarrowFromPath(run));
        it.disable_recursion_pending();
    }
    return runs;
}

bool CTestSuiteLog::DeleteRecoveredTempFiles(const char* logDirectory, std::string& reason)
{
    if (!logDirectory || !*logDirectory)
    {
        reason = "no log directory given";
        return false;
    }
    const fs::path folder = platform::PathFromNarrow(logDirectory);
    if (testreport::recovery::KindOfRunFolder(folder) != RunFolder::Run)
    {
        reason = "the folder holds no run";
        return false;
    }
    const fs::path directory = layout::RunLogDirectory(folder);
    const fs::path temp = layout::RunTempDirectory(folder);
    const fs::path lockFile = LockFile(temp);
    if (KindAt(lockFile) != platform::EntryKind::File)
    {
        reason = "whether the run lives cannot be told: it has no lock file";
        return false;
    }
    if (IsRunBeingRecovered(logDirectory))
    {
        reason = "the run is being recovered";
        return false;
    }
    platform::FileLock lock;
    if (lock.TryLock(platform::NarrowFromPath(lockFile), false))
    {
        reason = "the run is still alive";
        return false;
    }
    if (!OutputsAreWhole(directory, reason))
        return false;

    // The lock goes last, so that a removal cut short leaves a run whose liveness can be told.
    std::string kept;
    std::error_code error;
    for (fs::directory_iterator it(temp, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& file = it->path();
        const std::string name = platform::Utf8FromPath(file.filename());
        if (name == layout::kLockFileName)
            continue;
        const platform::EntryKind kind = KindAt(file);
        const bool ours = layout::IsRunFileName(name) &&
                          (kind == platform::EntryKind::File || kind == platform::EntryKind::Link);
        std::error_code removal;
        if (ours && fs::remove(file, removal))
            continue;
        kept += (kept.empty() ? "" : ", ") + name;
    }
    lock.Unlock();
    if (!error && kept.empty())
    {
        fs::remove(lockFile, error);
        if (!error)
            fs::remove(temp, error);
        if (!error)
            return true;
    }
    if (!kept.empty())
        reason = "it holds files that are not the run's or cannot be removed: " + kept;
    else
        reason = error.message();
    return false;
}
