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
#include <testreport/TestSuiteLog.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char* kUsage = "usage: testreport-recover [--all | DIR...] [--delete]\n";

struct Arguments
{
    bool all = false;
    bool remove = false;
    std::vector<std::string> runs;
};

// The arguments, or the exit status when the program ends here (help or wrong arguments).
std::optional<int> ParseArguments(int argc, char** argv, Arguments& arguments)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--all")
            arguments.all = true;
        else if (argument == "--delete")
            arguments.remove = true;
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
            arguments.runs.push_back(argument);
    }
    if (arguments.all == !arguments.runs.empty())
    {
        std::fputs(kUsage, stderr);
        return 2;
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

// Recovers one run's report and prints its path; false when the run could not be
// recovered. A run still alive is skipped, which is no failure.
bool RecoverRun(const std::string& run, bool remove)
{
    if (CTestSuiteLog::IsRunAlive(run.c_str()))
    {
        std::fprintf(stderr, "testreport-recover: %s: the run is still alive; skipped\n",
                     run.c_str());
        return true;
    }
    try
    {
        const std::string report = CTestSuiteLog::RecoverReport(run.c_str());
        std::printf("%s\n", report.c_str());
        std::string reason;
        if (remove && !CTestSuiteLog::DeleteRecoveredTempFiles(run.c_str(), reason))
            std::fprintf(stderr, "testreport-recover: %s: the temporary files stay: %s\n",
                         run.c_str(), reason.c_str());
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "testreport-recover: %s\n", failure.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments arguments;
    if (const std::optional<int> status = ParseArguments(argc, argv, arguments))
        return *status;
    if (arguments.all && !FindAllRuns(arguments.runs))
        return 1;
    int status = 0;
    for (const std::string& run : arguments.runs)
    {
        if (!RecoverRun(run, arguments.remove))
            status = 1;
    }
    return status;
}
