// testreport-recover: rebuilds the reports of runs whose application died before its report
// was complete.
//
//   testreport-recover [--all | DIR...] [--delete]
//
// DIR is a run's log directory (the folder with the date stamp). --all takes every run below
// the stem directory (Documents, "Ombrel Test Suite", "ZK Reports"). --delete removes a
// run's temporary files once its report is complete; without it they stay. A run that is
// still alive is skipped. Prints the path of each run's report; exits 1 when any run could
// not be recovered, 2 on wrong arguments.
#include "platform/platform.h"

#include <testreport/TestSuiteLog.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace platform = testreport::platform;

namespace fs = std::filesystem;

namespace
{

constexpr const char* kUsage = "usage: testreport-recover [--all | DIR...] [--delete]\n";

// Every folder below the stem that holds a "temp" folder: the runs that left files behind.
std::vector<std::string> AllRuns()
{
    fs::path documents;
    if (platform::FindDocumentsFolder(documents))
        throw std::runtime_error("the Documents folder cannot be found");
    const fs::path stem = documents / platform::PathFromNarrow("Ombrel Test Suite") /
                          platform::PathFromNarrow("ZK Reports");
    std::vector<std::string> runs;
    std::error_code error;
    if (!fs::is_directory(stem, error))
        return runs;
    for (auto it = fs::recursive_directory_iterator(
             stem, fs::directory_options::skip_permission_denied, error);
         it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (error)
            break;
        if (!it->is_directory(error) || it->path().filename() != "temp")
            continue;
        runs.push_back(platform::NarrowFromPath(it->path().parent_path()));
        it.disable_recursion_pending();
    }
    return runs;
}

bool IsAlive(const std::string& logDirectory)
{
    const fs::path lockFile = platform::PathFromNarrow(logDirectory) /
                              platform::PathFromNarrow("temp") /
                              platform::PathFromNarrow("run.lock");
    platform::FileLock lock;
    return lock.TryLock(platform::NarrowFromPath(lockFile), false) == platform::LockHeldError();
}

// Entry by entry, so that one file that cannot be removed keeps no other.
void DeleteTempFiles(const std::string& logDirectory)
{
    const fs::path temp = platform::PathFromNarrow(logDirectory) / platform::PathFromNarrow("temp");
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp, error))
    {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
    }
    fs::remove(temp, error);
    if (error)
        std::fprintf(stderr, "testreport-recover: %s: the temporary files stay: %s\n",
                     logDirectory.c_str(), error.message().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    bool all = false;
    bool remove = false;
    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--all")
            all = true;
        else if (argument == "--delete")
            remove = true;
        else if (argument == "--help" || argument == "-h")
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        else if (argument.rfind("--", 0) == 0)
        {
            std::fprintf(stderr, "testreport-recover: unknown option %s\n%s", argument.c_str(),
                         kUsage);
            return 2;
        }
        else
            runs.push_back(argument);
    }
    if (all == !runs.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
    }

    int status = 0;
    try
    {
        if (all)
            runs = AllRuns();
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
        return 1;
    }
    for (const std::string& run : runs)
    {
        if (IsAlive(run))
        {
            std::fprintf(stderr, "testreport-recover: %s: the run is still alive; skipped\n",
                         run.c_str());
            continue;
        }
        try
        {
            const std::string report = CTestSuiteLog::RecoverReport(run.c_str());
            std::printf("%s\n", report.c_str());
            if (remove)
                DeleteTempFiles(run);
        }
        catch (const std::exception& failure)
        {
            std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
            status = 1;
        }
    }
    return status;
}
