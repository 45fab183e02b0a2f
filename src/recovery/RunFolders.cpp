// The runs on disk as a recovery sees them: whether a run is alive, which runs left their
// temporary files behind, and removing a recovered run's temporary files.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "suitelog/RunLayout.h"

#include <filesystem>
#include <system_error>

namespace platform = testreport::platform;
namespace layout = testreport::layout;

namespace fs = std::filesystem;

bool CTestSuiteLog::IsRunAlive(const char* logDirectory)
{
    if (!logDirectory)
        return false;
    const fs::path lockFile = layout::TempDirectory(platform::PathFromNarrow(logDirectory)) /
                              platform::PathFromNarrow(layout::kLockFileName);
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
    const fs::path tempName = platform::PathFromNarrow(layout::kTempDirectoryName);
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
        if (!it->is_directory(error) || it->path().filename() != tempName)
            continue;
        runs.push_back(platform::NarrowFromPath(it->path().parent_path()));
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
    const fs::path temp = layout::TempDirectory(platform::PathFromNarrow(logDirectory));
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp, error))
    {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
    fs::remove(temp, error);
    if (!error)
        return true;
    reason = error.message();
    return false;
}
