// testreport-recover: rebuilds the reports of runs whose application died before its report
// was complete.
//
//   testreport-recover [--all | [--] DIR...] [--delete] [--force]
//
// DIR is a run's log directory (the folder with the date stamp), or the "temp (k)" folder of
// a run that shared its second with another. --all takes every run below
// the stem directory (Documents, "Ombrel Test Suite", "ZK Reports"). --delete removes a
// run's temporary files once its report is complete; without it they stay. A run that is
// still alive is skipped, and so is one whose liveness cannot be told (it has no lock
// file) unless --force is given. Prints the path of each run's report; the exit statuses
// are listed in kHelp below. A named run that is still alive (8) and a named folder that
// holds no run (3 to 7) each have a status of their own, as tr_recover_report has TR_EBUSY
// and TR_ENOENT.
#include <testreport/TestSuiteLog.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* kUsage = "usage: testreport-recover [--all | DIR...] [--delete] [--force]\n";

constexpr const char* kHelp =
    "\n"
    "Rebuilds the report of each run whose application died before its report was\n"
    "complete, from the run's temporary files, and prints the report's path.\n"
    "\n"
    "  DIR       a run's log directory (the folder named by the run's date stamp)\n"
    "            or, for a run that shared its second with another, its \"temp (k)\"\n"
    "  --all     every run below Documents/Ombrel Test Suite/ZK Reports\n"
    "  --delete  remove a run's temporary files once its report (and JUnit file) is\n"
    "            whole; a run without lock file is never deleted\n"
    "  --force   also rebuild a run without lock file, whose liveness cannot be told\n"
    "  --        what follows is a DIR, also when it starts with \"-\"\n"
    "  --help    this text\n"
    "\n"
    "Exit status (a named DIR; with several, the first that is not 0):\n"
    "  0  every run recovered (or its report was whole already); with --all, also\n"
    "     when runs were skipped as alive, being recovered or of unknown liveness\n"
    "  1  a run could not be recovered, or the Documents folder cannot be found\n"
    "  2  wrong arguments (an unknown option, no DIR and no --all, or both)\n"
    "  3  DIR does not exist\n"
    "  4  DIR is not a folder\n"
    "  5  DIR is not a log directory (no temporary directory, and its name is no date\n"
    "     stamp: for instance the stem folder itself)\n"
    "  6  DIR is a log directory without temporary directory: nothing to recover\n"
    "  7  DIR's temporary directory holds no run (no journal, lock or fragment, or it\n"
    "     is a link)\n"
    "  8  DIR's run is still alive: skipped\n"
    "  9  DIR's run has no lock file, so whether it lives cannot be told: skipped\n"
    "     (rebuild it with --force)\n"
    "  10 DIR's run is being recovered by another recovery: skipped\n"
    "A recovery that fails for another reason (for instance a second recovery that\n"
    "starts at the same moment) gives 1 with the recovery's own message.\n";

enum Status
{
    kRecovered = 0,
    kFailed = 1,
    kWrongArguments = 2,
    kMissing = 3,
    kNotAFolder = 4,
    kNotALogDirectory = 5,
    kNoTempDirectory = 6,
    kNotARun = 7,
    kAlive = 8,
    kLivenessUnknown = 9,
    kBeingRecovered = 10,
};

struct Arguments
{
    bool all = false;
    bool remove = false;
    bool force = false;
    std::vector<std::string> runs;
};

// The arguments, or the exit status when the program ends here (help or wrong arguments).
std::optional<int> ParseArguments(int argc, char** argv, Arguments& arguments)
{
    bool options = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (!options || argument.empty() || argument[0] != '-')
            arguments.runs.push_back(argument);
        else if (argument == "--")
            options = false;
        else if (argument == "--all")
            arguments.all = true;
        else if (argument == "--delete")
            arguments.remove = true;
        else if (argument == "--force")
            arguments.force = true;
        else if (argument == "--help" || argument == "-h")
        {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return kRecovered;
        }
        else
        {
            std::fprintf(stderr, "testreport-recover: unknown option %s\n%s", argument.c_str(),
                         kUsage);
            return kWrongArguments;
        }
    }
    if (arguments.all == !arguments.runs.empty())
    {
        std::fputs(kUsage, stderr);
        return kWrongArguments;
    }
    return std::nullopt;
}

// Every run below the stem directory that left its temporary files behind.
bool FindAllRuns(std::vector<std::string>& runs)
{
    try
    {
        std::optional<std::vector<std::string>> found = CTestSuiteLog::RunsLeftBehind(nullptr);
        if (!found)
        {
            std::fputs("testreport-recover: the Documents folder cannot be found\n", stderr);
            return false;
        }
        runs = std::move(*found);
        return true;
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
        return false;
    }
}

void Say(const std::string& run, const char* what)
{
    std::fprintf(stderr, "testreport-recover: %s: %s\n", run.c_str(), what);
}

// The status of a folder that holds no run to recover, said; nothing for a run.
std::optional<int> NoRun(const std::string& run)
{
    switch (CTestSuiteLog::KindOfRunFolder(run.c_str()))
    {
    case CTestSuiteLog::RunFolder::Run:
        return std::nullopt;
    case CTestSuiteLog::RunFolder::Missing:
        Say(run, "no such folder");
        return kMissing;
    case CTestSuiteLog::RunFolder::NotAFolder:
        Say(run, "not a folder");
        return kNotAFolder;
    case CTestSuiteLog::RunFolder::NotALogDirectory:
        Say(run, "not a log directory: it has no temporary directory and its name is no date "
                 "stamp");
        return kNotALogDirectory;
    case CTestSuiteLog::RunFolder::NoTempDirectory:
    case CTestSuiteLog::RunFolder::NotARun:
        break;
    }
    // The library says why in its own words.
    const bool noTemp =
        CTestSuiteLog::KindOfRunFolder(run.c_str()) == CTestSuiteLog::RunFolder::NoTempDirectory;
    try
    {
        CTestSuiteLog::RecoverReport(run.c_str());
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
    }
    return noTemp ? kNoTempDirectory : kNotARun;
}

// Recovers one run's report and prints its path; returns the run's exit status. A run that
// is skipped (alive, or of unknown liveness) is no failure when it was found by --all.
int RecoverRun(const std::string& run, const Arguments& arguments)
{
    try
    {
        if (const std::optional<int> status = NoRun(run))
            return *status;
        if (CTestSuiteLog::IsRunBeingRecovered(run.c_str()))
        {
            Say(run, "the run is being recovered; skipped");
            return arguments.all ? kRecovered : kBeingRecovered;
        }
        if (CTestSuiteLog::IsRunAlive(run.c_str()))
        {
            Say(run, "the run is still alive; skipped");
            return arguments.all ? kRecovered : kAlive;
        }
        if (!arguments.force && !CTestSuiteLog::CanTellLiveness(run.c_str()))
        {
            Say(run, "the run has no lock file, so whether it lives cannot be told; skipped "
                     "(--force rebuilds it)");
            return arguments.all ? kRecovered : kLivenessUnknown;
        }
        std::vector<std::string> notices;
        const std::string report = CTestSuiteLog::RecoverReport(run.c_str(), notices);
        for (const std::string& notice : notices)
            Say(run, notice.c_str());
        std::printf("%s\n", report.c_str());
        std::string reason;
        if (arguments.remove && !CTestSuiteLog::DeleteRecoveredTempFiles(run.c_str(), reason))
            std::fprintf(stderr, "testreport-recover: %s: the temporary files stay: %s\n",
                         run.c_str(), reason.c_str());
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
        return kFailed;
    }
    return kRecovered;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (const std::optional<int> status = ParseArguments(argc, argv, arguments))
        return *status;
    if (arguments.all && !FindAllRuns(arguments.runs))
        return kFailed;
    int status = kRecovered;
    for (const std::string& run : arguments.runs)
    {
        const int result = RecoverRun(run, arguments);
        if (status == kRecovered)
            status = result;
    }
    return status;
}
