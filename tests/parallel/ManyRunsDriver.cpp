// One run among many that start at one moment: it waits at a barrier of marker files, makes
// its suite log, writes records whose messages carry its index, writes its report (and its
// JUnit file with ZK_JUNIT_REPORT=1) and writes the two paths to RESULTS/<index>.txt.
// "die" first takes "temp (2)" (holding "temp" with a second suite for the moment), writes
// its records and dies at the barrier without report, as a crashed run.
//
//   many_runs_driver BARRIER COUNT INDEX LOGNAME SUBPATH RESULTS (run|die)
#include <testreport/TestSuiteLog.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace
{

// Marks this process ready and waits until all COUNT are (or 60 seconds have passed).
bool WaitAtBarrier(const fs::path& barrier, long count, const std::string& index)
{
    std::ofstream(barrier / index).put('\n');
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end)
    {
        std::error_code error;
        const auto ready =
            std::distance(fs::directory_iterator(barrier, error), fs::directory_iterator());
        if (!error && ready >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void WriteRecords(CTestSuiteLog& suite, const std::string& index)
{
    for (int r = 1; r <= 3; ++r)
    {
        suite.AddTestLog(("Record " + std::to_string(r)).c_str());
        suite.CurrentTestLog()->GenerateTempHeader();
        const std::string message = "process " + index + " record " + std::to_string(r);
        suite.CurrentTestLog()->Write(r == 2 ? TS_FAIL : TS_INFO, message.c_str());
        suite.CurrentTestLog()->Close();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 8)
    {
        std::fputs("usage: many_runs_driver BARRIER COUNT INDEX LOGNAME SUBPATH RESULTS "
                   "(run|die)\n",
                   stderr);
        return 2;
    }
    const fs::path barrier = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    const std::string index = argv[3];
    try
    {
        if (std::string(argv[7]) == "die")
        {
            CTestSuiteLog holder(argv[4], argv[5], nullptr, true, nullptr);
            CTestSuiteLog dead(argv[4], argv[5], nullptr, true, nullptr);
            WriteRecords(dead, index);
            holder.AttemptDeleteTempFiles();
            std::ofstream(fs::path(argv[6]) / "dead.txt") << dead.GetTempDirectoryName() << '\n';
            WaitAtBarrier(barrier, count, index);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::_Exit(3);
        }
        if (!WaitAtBarrier(barrier, count, index))
            return 4;
        CTestSuiteLog suite(argv[4], argv[5], nullptr, true, nullptr);
        WriteRecords(suite, index);
        suite.CreateReportFile();
        suite.AttemptDeleteTempFiles();
        std::ofstream(fs::path(argv[6]) / (index + ".txt"))
            << std::string(suite.GetReportFilePath()) << '\n'
            << std::string(suite.GetJUnitFilePath()) << '\n';
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "many_runs_driver %s: %s\n", index.c_str(), failure.what());
        return 1;
    }
    return 0;
}
