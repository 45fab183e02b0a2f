// A record's sub-second duration, its skip mark and its JUnit identity: the rules of
// ElapsedTime with a clock the test controls, and what Reset, copies and moves do to them.
#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include "testlog/MonotonicClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

using std::chrono::microseconds;

namespace
{

std::atomic<std::int64_t> g_Clock{0};

std::int64_t TestClock() noexcept
{
    return g_Clock.load();
}

// Installs the test's clock for one test and gives the real one back after it.
class ElapsedTime : public ::testing::Test
{
protected:
    ElapsedTime()
    {
        g_Clock = 5000000;
        testreport::SetMonotonicClockForTesting(&TestClock);
    }
    ~ElapsedTime() override { testreport::SetMonotonicClockForTesting(nullptr); }

    static void Advance(std::int64_t micros) { g_Clock += micros; }
};

ZkTimePoint At(long long seconds)
{
    return ZkTimePoint(std::chrono::seconds(seconds));
}

// The wall clock's moment now, as an application gives it.
ZkTimePoint Now()
{
    return std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now());
}

} // namespace

// A value set is the duration whatever the times and the clock say; a negative one is zero.
TEST_F(ElapsedTime, ValueSetIsUsedAsGiven)
{
    const struct
    {
        std::int64_t given;
        std::int64_t read;
    } rows[] = {{900000, 900000}, {12034567, 12034567}, {0, 0}, {1, 1}, {-5, 0}};
    for (const auto& row : rows)
    {
        CTestLog log("T", "unused.html", 1);
        log.ElapsedTime(microseconds(row.given));
        EXPECT_EQ(log.ElapsedTime().count(), row.read) << row.given;
        log.StartTime(At(1000));
        Advance(250000);
        log.StopTime(At(1003));
        EXPECT_EQ(log.ElapsedTime().count(), row.read) << row.given;
    }
}

// Time points of the calls' own moment: the monotonic clock's readings at the two calls
// measure the test, below the second.
TEST_F(ElapsedTime, IsMeasuredBetweenTheCallsWithTheMonotonicClock)
{
    for (const std::int64_t micros : {std::int64_t{900000}, std::int64_t{400}, std::int64_t{0},
                                      std::int64_t{999999}, std::int64_t{12345}})
    {
        CTestLog log("T", "unused.html", 1);
        log.StartTime(Now());
        Advance(micros);
        log.StopTime(Now());
        EXPECT_EQ(log.ElapsedTime().count(), micros);
    }
}

// Time points of another moment than the calls' (fixed ones, a journal's), or a measurement
// that cannot be the time between them: the whole seconds between the times.
TEST_F(ElapsedTime, FallsBackToTheWholeSecondsBetweenTheTimes)
{
    const struct
    {
        const char* what;
        bool startNow;         // the start is the call's own moment, else second 1000
        long long stopSeconds; // seconds after the start's whole second
        std::int64_t clockAdvance;
        std::int64_t read;
    } rows[] = {
        {"fixed times, three seconds apart", false, 3, 250000, 3000000},
        {"fixed times, one second apart, the calls at once", false, 1, 3, 1000000},
        {"fixed times of one second", false, 0, 900000, 0},
        {"now and three seconds ahead", true, 3, 900000, 3000000},
        {"measurement longer than the times allow", true, 1, 2500000, 1000000},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CTestLog log("T", "unused.html", 1);
        const ZkTimePoint start = row.startNow ? Now() : At(1000);
        const ZkTimePoint whole = std::chrono::floor<std::chrono::seconds>(start);
        log.StartTime(start);
        Advance(row.clockAdvance);
        log.StopTime(whole + std::chrono::seconds(row.stopSeconds));
        EXPECT_EQ(log.ElapsedTime().count(), row.read);
    }
}

TEST_F(ElapsedTime, IsZeroWhileATimeIsUnsetOrTheStopIsBeforeTheStart)
{
    const struct
    {
        const char* what;
        std::optional<int> start, stop; // seconds from now
    } rows[] = {
        {"neither time", std::nullopt, std::nullopt},
        {"only the start", 0, std::nullopt},
        {"only the stop", std::nullopt, 0},
        {"stop before start", 1, -1},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CTestLog log("T", "unused.html", 1);
        if (row.start)
            log.StartTime(Now() + std::chrono::seconds(*row.start));
        Advance(700000);
        if (row.stop)
            log.StopTime(Now() + std::chrono::seconds(*row.stop));
        EXPECT_EQ(log.ElapsedTime().count(), 0);
    }
}

// Reset unsets the value set and the measurement with the times; the skip mark and the
// identity stay, as the record's name does.
TEST_F(ElapsedTime, ResetUnsetsTheDurationButKeepsTheMarkAndTheIdentity)
{
    CTestLog log("T", "unused.html", 1);
    log.ElapsedTime(microseconds(1500));
    log.Skip("not wired");
    log.JUnitIdentity("Rails", "Power");
    log.Reset();
    EXPECT_EQ(log.ElapsedTime().count(), 0);
    EXPECT_TRUE(log.IsSkipped());
    EXPECT_STREQ(log.SkipReason(), "not wired");
    EXPECT_STREQ(log.JUnitClassName(), "Rails");
    EXPECT_STREQ(log.JUnitCaseName(), "Power");

    log.StartTime(Now());
    Advance(300000);
    log.StopTime(Now());
    log.Reset();
    EXPECT_EQ(log.ElapsedTime().count(), 0);
    // After Reset only new calls measure: the stop call alone does not.
    log.StartTime(At(1000));
    Advance(300000);
    log.StopTime(At(1002));
    EXPECT_EQ(log.ElapsedTime().count(), 2000000);
}

// Copies and moves carry the duration (set or measured), the mark and the identity; a
// moved-from record holds none of them.
TEST_F(ElapsedTime, CopiesAndMovesKeepTheNewMembers)
{
    CTestLog measured("M", "unused.html", 1);
    measured.StartTime(Now());
    Advance(420000);
    measured.StopTime(Now());
    measured.Skip("why");
    measured.JUnitIdentity("Class", "Case");
    CTestLog set("S", "unused.html", 2);
    set.ElapsedTime(microseconds(12034000));

    auto expectSame = [](const CTestLog& log, std::int64_t micros, bool skipped)
    {
        EXPECT_EQ(log.ElapsedTime().count(), micros);
        EXPECT_EQ(log.IsSkipped(), skipped);
        if (skipped)
        {
            EXPECT_STREQ(log.SkipReason(), "why");
            EXPECT_STREQ(log.JUnitClassName(), "Class");
            EXPECT_STREQ(log.JUnitCaseName(), "Case");
        }
    };
    const CTestLog copy(measured);
    expectSame(copy, 420000, true);
    EXPECT_NE(copy.SkipReason(), measured.SkipReason()); // a copy owns its texts
    CTestLog assigned("A", "unused.html", 3);
    assigned = set;
    expectSame(assigned, 12034000, false);
    assigned = measured;
    expectSame(assigned, 420000, true);

    CTestLog moved(std::move(measured));
    expectSame(moved, 420000, true);
    CTestLog moveAssigned("B", "unused.html", 4);
    moveAssigned = std::move(set);
    expectSame(moveAssigned, 12034000, false);
    for (const CTestLog* from : {&measured, &set})
    {
        EXPECT_EQ(from->ElapsedTime().count(), 0);
        EXPECT_FALSE(from->IsSkipped());
        EXPECT_EQ(from->SkipReason(), nullptr);
        EXPECT_EQ(from->JUnitClassName(), nullptr);
        EXPECT_EQ(from->JUnitCaseName(), nullptr);
    }
}

TEST(SkipMark, KeepsItsReasonAndIsNotAVerdictByItself)
{
    CTestLog log("T", "unused.html", 1);
    EXPECT_FALSE(log.IsSkipped());
    EXPECT_EQ(log.SkipReason(), nullptr);
    log.Skip(nullptr);
    EXPECT_TRUE(log.IsSkipped());
    EXPECT_EQ(log.SkipReason(), nullptr);
    std::string reason = "no device";
    log.Skip(reason.c_str());
    reason = "changed";
    EXPECT_STREQ(log.SkipReason(), "no device");
    log.Skip("");
    EXPECT_STREQ(log.SkipReason(), "");
    // The status stays the application's.
    EXPECT_EQ(log.TestStatus(), TS_PASS);
}

TEST(JUnitIdentity, NullKeepsTheDefaultOfThatPart)
{
    CTestLog log("T", "unused.html", 1);
    EXPECT_EQ(log.JUnitClassName(), nullptr);
    EXPECT_EQ(log.JUnitCaseName(), nullptr);
    log.JUnitIdentity("Basics", nullptr);
    EXPECT_STREQ(log.JUnitClassName(), "Basics");
    EXPECT_EQ(log.JUnitCaseName(), nullptr);
    log.JUnitIdentity(nullptr, "Adds");
    EXPECT_EQ(log.JUnitClassName(), nullptr);
    EXPECT_STREQ(log.JUnitCaseName(), "Adds");
}
