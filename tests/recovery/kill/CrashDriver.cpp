// The crash driver: runs the plan of a seed and tells the kill test how far it got, through
// its standard output, unbuffered, one line per event: "log DIR" once the suite log exists,
// "ack TEST SEQ" after each Write returned, "at POINT TEST" at each point, after which it
// waits for one byte on its standard input before it goes on.
//
// With RECORDS and LINES it runs the large plan of that size instead. With --recover it
// recovers the run in DIR: "start" before, "recovered PATH" after.
//
//   crash_driver SEED SUBPATH [RECORDS LINES]
//   crash_driver --recover DIR
#include "DriverPlan.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace
{

void Say(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
}

class PipeProgress : public killtest::Progress
{
public:
    void At(killtest::Point point, std::size_t record, const CTestSuiteLog* suite) override
    {
        if (point == killtest::Point::Constructed)
            Say(std::string("log ") + suite->GetLogDirectoryName() + "\n");
        Say(std::string("at ") + killtest::PointName(point) + " " + std::to_string(record) + "\n");
        if (std::getchar() == EOF)
            std::exit(3);
    }

    void Ack(std::size_t record, std::size_t seq) override
    {
        Say("ack " + std::to_string(record) + " " + std::to_string(seq) + "\n");
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
    {
        std::fputs("usage: crash_driver SEED SUBPATH [RECORDS LINES]\n"
                   "       crash_driver --recover DIR\n",
                   stderr);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    try
    {
        if (std::string(argv[1]) == "--recover")
        {
            Say("start\n");
            Say("recovered " + CTestSuiteLog::RecoverReport(argv[2]) + "\n");
            return 0;
        }
        PipeProgress progress;
        const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
        const killtest::Plan plan =
            argc == 5 ? killtest::MakeLargePlan(seed, std::strtoul(argv[3], nullptr, 10),
                                                std::strtoul(argv[4], nullptr, 10))
                      : killtest::MakePlan(seed);
        killtest::RunPlan(plan, argv[2], true, progress);
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "crash_driver: %s\n", failure.what());
        return 1;
    }
    return 0;
}
