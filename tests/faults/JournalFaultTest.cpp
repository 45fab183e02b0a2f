// The run journal under faults: whichever of its opens and writes fails, once or from then
// on, the run goes on as if nothing happened, its fragments hold every message, and the
// journal says it is broken where it still can.
#include "faults/FaultSeam.h"
#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using faultseam::Call;
using suitetest::SuiteSite;

namespace
{

// A run without report: every write(2) and open(2) it makes is the journal's (the fragments
// go through stdio). Returns the temporary directory.
fs::path RunWithoutReport(SuiteSite& site)
{
    auto suite = site.Make("Journal faults", "Rig");
    suite->SetSuiteName("Faults");
    suite->AddMeta("Bench", "B");
    for (int i = 1; i <= 3; ++i)
    {
        suite->AddTestLog(("T" + std::to_string(i)).c_str());
        CTestLog& record = *suite->CurrentTestLog();
        record.IsActualTest(true);
        record.GenerateTempHeader();
        record.Write(TS_INFO, "message");
        if (i != 2)
            record.Close();
    }
    faultseam::Disarm();
    const fs::path temp = suitetest::TempDirectory(*suite);
    EXPECT_NO_THROW(suite->CreateReportFile());
    return temp;
}

} // namespace

TEST(JournalFaults, NoFailureOfTheJournalFailsTheRun)
{
    SuiteSite site;
    faultseam::Arm({});
    RunWithoutReport(site);
    const unsigned writes = faultseam::Calls(Call::Write);
    const unsigned opens = faultseam::Calls(Call::Open);
    ASSERT_EQ(7u, writes); // header and settings, suite name, two items, three records
    ASSERT_EQ(2u, opens);  // the lock and the journal

    const std::string fragment =
        suitetest::FragmentHeadLine("T1") + "\n" + suitetest::InfoLine("message");
    for (const Call call : {Call::Write, Call::Open})
    {
        for (unsigned nth = 1; nth <= (call == Call::Write ? writes : opens); ++nth)
        {
            for (const bool persistent : {false, true})
            {
                SCOPED_TRACE(std::string(faultseam::NameOf(call)) + " #" + std::to_string(nth) +
                             (persistent ? " persistent" : " transient"));
                faultseam::Arm({call, nth, persistent, ENOSPC});
                fs::path temp;
                EXPECT_NO_THROW(temp = RunWithoutReport(site));
                EXPECT_EQ(testsupport::OnDisk(fragment),
                          testsupport::ReadFileBytes(temp / "Test.1.html"));
                const std::string journal = fs::exists(temp / "run.journal")
                                                ? testsupport::ReadFileBytes(temp / "run.journal")
                                                : std::string();
                // After a failed write the journal ends with its mark, when that could be
                // written; a journal that could not be opened is missing.
                if (call == Call::Write && !persistent)
                {
                    ASSERT_GE(journal.size(), 8u);
                    EXPECT_EQ("\nbroken\n", journal.substr(journal.size() - 8));
                }
                if (call == Call::Open && nth == 2)
                {
                    EXPECT_FALSE(fs::exists(temp / "run.journal"));
                }
            }
        }
    }
}
