// Clean-up when single entries of the temporary directory cannot be removed: everything
// else is removed all the same.
#include "faults/FaultSeam.h"
#include "suitelog/ReportExpectations.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace suitetest;

namespace
{

std::vector<fs::path> EntriesBelow(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code ignored;
    for (fs::recursive_directory_iterator it(folder, ignored), end; it != end;
         it.increment(ignored))
        entries.push_back(it->path());
    return entries;
}

} // namespace

// Whichever entry refuses to go, it is the only one left (with the folder that holds it).
TEST(CleanupFaults, EveryEntryThatCanBeRemovedIsRemoved)
{
    constexpr unsigned kFragments = 6;
    // The entries are the fragments, the run's lock and the sub-folder: no run journal.
    testsupport::EnvGuard noJournal("ZK_RECOVERY_STATE", "0");
    // The fragments, the lock and the sub-folder with its file, removed in directory order,
    // and the temporary directory itself last.
    for (unsigned nth = 1; nth <= kFragments + 3; ++nth)
    {
        SCOPED_TRACE("failing removal " + std::to_string(nth));
        SuiteSite site;
        auto suite = site.Make();
        for (unsigned i = 0; i < kFragments; ++i)
        {
            suite->AddTestLog("T");
            suite->CurrentTestLog()->Write(TS_INFO, "x");
            suite->CurrentTestLog()->Close();
        }
        const fs::path temp = TempDirectory(*suite);
        fs::create_directory(temp / "sub");
        std::ofstream(temp / "sub" / "inner.txt") << "y";

        faultseam::Arm({faultseam::Call::Remove, nth, false, EBUSY});
        EXPECT_NO_THROW(suite->AttemptDeleteTempFiles());
        faultseam::Disarm();
        const unsigned removals = faultseam::Calls(faultseam::Call::Remove);
        EXPECT_EQ(1u, faultseam::FaultsInjected());

        const std::vector<fs::path> left = EntriesBelow(temp);
        ASSERT_TRUE(fs::exists(temp)) << "the temporary directory cannot go while not empty";
        // One entry refused: it stays, and when it is the inner file its folder stays too.
        EXPECT_LE(left.size(), 2u);
        EXPECT_GE(left.size(), 1u);
        EXPECT_EQ(kFragments + 4, removals) << "every entry and the folders were tried";
        suite->AttemptDeleteTempFiles();
        EXPECT_FALSE(fs::exists(temp));
    }
}
