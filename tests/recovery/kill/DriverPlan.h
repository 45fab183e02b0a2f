// The crash driver's suite, made from a seed: records with sections and tests, messages of
// every class in both forms, multi-line and 100 KiB messages, styles and wide text. The
// driver process runs it and reports its progress; the kill test runs it in process to get
// the files that an undisturbed run writes.
#pragma once

#include <testreport/TestSuiteLog.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace killtest
{

struct PlannedMessage
{
    TEST_STATUS status = TS_INFO;
    std::string text;                 // UTF-8; the wide form converts it back
    std::optional<std::string> style; // ASCII
    bool wide = false;
};

struct PlannedRecord
{
    std::string name;
    bool actualTest = false;
    bool head = true;
    std::vector<PlannedMessage> messages;
    bool close = true; // else left open when the next record is added
};

struct Plan
{
    std::uint32_t seed = 0;
    std::string suiteName;
    std::vector<std::pair<std::string, std::string>> meta;
    std::vector<PlannedRecord> records;
};

Plan MakePlan(std::uint32_t seed);
// A large suite: `records` closed records of `lines` short messages each, so that its report
// and JUnit file take long enough to be killed inside.
Plan MakeLargePlan(std::uint32_t seed, std::size_t records, std::size_t lines);

// The places at which the driver stops and asks whether to go on. `record` counts from 1.
enum class Point
{
    Construct,   // before the suite log is constructed
    Constructed, // after
    Added,       // after AddTestLog, before the fragment head
    Closed,      // after Close, before the next AddTestLog
    Report,      // before CreateReportFile
    Reported,    // after
    Delete,      // before AttemptDeleteTempFiles
    Done,        // after
};

const char* PointName(Point point);

class Progress
{
public:
    virtual ~Progress() = default;
    virtual void At(Point point, std::size_t record, const CTestSuiteLog* suite) = 0;
    // After the Write of message `seq` (from 0) of record `record` returned.
    virtual void Ack(std::size_t record, std::size_t seq) = 0;
};

// Runs the plan in a suite log with the given sub-path; with `cleanUp` it ends with
// AttemptDeleteTempFiles.
void RunPlan(const Plan& plan, const std::string& subPath, bool cleanUp, Progress& progress);

// What the driver's status and counters for a record are: counted from its messages.
TEST_STATUS PlannedStatus(const PlannedRecord& record);

} // namespace killtest
