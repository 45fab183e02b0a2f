// The test log record: construction, anchors, counters, Reset, times, flags, copies and
// moves, and the passing rule of a status.
#include "testlog/TestLogSupport.h"

#include <testreport/TestLog.h>
#include <testreport/TestStatus.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

using testlogtest::FragmentFolder;
using testsupport::OnDisk;

namespace
{

// Builds a time point from a raw tick count, so that the tests can place times between two
// seconds, before zero and at the ends of the 64-bit range.
ZkTimePoint Ticks(std::int64_t ticks)
{
    return ZkTimePoint(ZkTimePoint::duration(ticks));
}

// One tick is 100 nanoseconds: 12.3 s is written as 123000000.
constexpr std::int64_t kTicksPerSecond = 10000000;

const std::string kInfoX = "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>x</DIV></DIV>\n";

std::string InfoLine(const std::string& message)
{
    return "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>" + message + "</DIV></DIV>\n";
}

// Fills every counter with a different value: aborts 1, failures 2, warnings 3, info 4,
// unknowns 5.
void FillCounters(CTestLog& log)
{
    // The calls add to what is already there, so the values 1 to 5 come out only on a record whose
    // counters are zero. As they all differ, a mix-up of two counters shows in ExpectCounters.
    log.IncrAborts();
    for (int i = 0; i < 2; ++i)
        log.IncrFailures();
    for (int i = 0; i < 3; ++i)
        log.IncrWarnings();
    for (int i = 0; i < 4; ++i)
        log.IncrInfo();
    for (int i = 0; i < 5; ++i)
        log.IncrUnknowns();
}

// The counts are given in the order in which FillCounters raises them, so a filled record is
// checked with 1, 2, 3, 4, 5.
void ExpectCounters(const CTestLog& log, std::uint32_t aborts, std::uint32_t failures,
                    std::uint32_t warnings, std::uint32_t info, std::uint32_t unknowns)
{
    EXPECT_EQ(log.AbortCount(), aborts);
    EXPECT_EQ(log.FailureCount(), failures);
    EXPECT_EQ(log.WarningCount(), warnings);
    EXPECT_EQ(log.InfoCount(), info);
    EXPECT_EQ(log.UnknownCount(), unknowns);
}

} // namespace

// A record passes until it is told otherwise, and it does not count as an actual test until
// IsActualTest(true) is called. Building it opens no file; that takes a call of Open.
TEST(TestLogRecord, NewRecordStartsPassingClosedAndZeroed)
{
    CTestLog log("T1", "any/path.html", 1);
    EXPECT_STREQ(log.TestName(), "T1");
    EXPECT_STREQ(log.TestFileName(), "any/path.html");
    EXPECT_STREQ(log.Anchor(), "anchor_1");
    ExpectCounters(log, 0, 0, 0, 0, 0);
    EXPECT_EQ(log.TestStatus(), TS_PASS);
    EXPECT_FALSE(log.IsActualTest());
    EXPECT_FALSE(log.IsOpen());
    EXPECT_FALSE(log.PointsToFailedTest());
    EXPECT_FALSE(log.IsAbortedByUser());
    EXPECT_EQ(log.GetTestDuration(), 0u);
}

// The number has no padding or grouping, and a minus sign is kept. INT_MIN is the row to watch
// when changing the conversion: its positive counterpart does not fit in an int, so negating it
// first would overflow.
TEST(TestLogRecord, AnchorIsTheIndexInPlainDecimal)
{
    const struct
    {
        int index;
        const char* anchor;
    } cases[] = {
        {0, "anchor_0"},
        {7, "anchor_7"},
        {-2, "anchor_-2"},
        {10, "anchor_10"},
        {1000000, "anchor_1000000"},
        {INT_MAX, "anchor_2147483647"},
        {INT_MIN, "anchor_-2147483648"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.index);
        CTestLog log("T", "p", c.index);
        EXPECT_STREQ(log.Anchor(), c.anchor);
    }
}

// The constructor turns null into an empty text, so both getters can be used as C strings
// afterwards. The name setter behaves differently: NameAndPathSettersReplaceTheText shows that it
// leaves a null name.
TEST(TestLogRecord, NullNameAndPathBecomeEmptyTexts)
{
    CTestLog log(nullptr, nullptr, 1);
    ASSERT_NE(log.TestName(), nullptr);
    EXPECT_STREQ(log.TestName(), "");
    ASSERT_NE(log.TestFileName(), nullptr);
    EXPECT_STREQ(log.TestFileName(), "");
}

TEST(TestLogRecord, NameAndPathSettersReplaceTheText)
{
    CTestLog log("old", "old.html", 1);
    std::string name = "new name";
    std::string path = "new.html";
    log.TestName(name.c_str());
    log.TestFileName(path.c_str());
    // The record keeps copies, not the caller's buffers.
    name.assign("XXXXXXXX");
    path.assign("XXXXXXXX");
    EXPECT_STREQ(log.TestName(), "new name");
    EXPECT_STREQ(log.TestFileName(), "new.html");
    EXPECT_STREQ(log.Anchor(), "anchor_1");

    // A null text is handed over as an absent view, which holds no text.
    log.TestName(nullptr);
    EXPECT_EQ(log.TestName(), nullptr);
}

TEST(TestLogRecord, EachIncrementCountsOnlyItsOwnCounter)
{
    CTestLog log("T", "p", 1);
    FillCounters(log);
    ExpectCounters(log, 1, 2, 3, 4, 5);
}

// The last call wins, so the warning wipes out the failure set before it. Code that wants to keep
// the more serious status has to combine the values itself before it sets them.
TEST(TestLogRecord, StatusIsStoredUnchangedWithoutMerging)
{
    CTestLog log("T", "p", 1);
    log.TestStatus(TS_FAIL);
    log.TestStatus(TS_WARNING);
    EXPECT_EQ(log.TestStatus(), TS_WARNING);
    log.TestStatus(TS_INFO | TS_ABORT);
    EXPECT_EQ(log.TestStatus(), TS_INFO | TS_ABORT);
    log.TestStatus(TS_UNKNOWN);
    EXPECT_EQ(log.TestStatus(), TS_UNKNOWN);
}

TEST(TestLogRecord, FlagsAreStoredAndAbortedByUserOnlyTurnsOn)
{
    CTestLog log("T", "p", 1);
    log.IsActualTest(true);
    log.PointsToFailedTest(true);
    log.SetAbortedByUser();
    EXPECT_TRUE(log.IsActualTest());
    EXPECT_TRUE(log.PointsToFailedTest());
    EXPECT_TRUE(log.IsAbortedByUser());

    log.IsActualTest(false);
    log.PointsToFailedTest(false);
    // The second call shows that the flag is set and not toggled. It has no argument to turn it
    // off, and Reset leaves it alone too.
    log.SetAbortedByUser();
    EXPECT_FALSE(log.IsActualTest());
    EXPECT_FALSE(log.PointsToFailedTest());
    EXPECT_TRUE(log.IsAbortedByUser());
}

// Both times are cut to whole seconds before they are subtracted. From 12.3 s to 20.5 s is
// therefore 20 - 12 = 8. The result is unsigned: a stop one second before the start wraps to
// 4294967295, and a start at 1000 s without a stop gives 2^32 - 1000 = 4294966296.
TEST(TestLogRecord, DurationIsTheTruncatedDifferenceOfWholeSeconds)
{
    const struct
    {
        const char* what;
        std::int64_t startTicks;
        // A zero here means that StopTime is not called. The record's own stop time starts at zero
        // as well, so the expected value is the same as for a stop at zero.
        std::int64_t stopTicks;
        std::uint32_t duration;
    } cases[] = {
        {"12.3 s to 20.5 s", 123000000, 205000000, 8u},
        {"start 12.9999999 s is stored as 12 s", 129999999, 12 * kTicksPerSecond, 0u},
        {"stop 12.9999999 s is stored as 12 s", 0, 129999999, 12u},
        {"stop 0.9999999 s before start 1 s", kTicksPerSecond, 9999999, 4294967295u},
        {"start 1000 s, stop never set", 1000 * kTicksPerSecond, 0, 4294966296u},
        {"start -1.5 s truncates toward zero to -1 s", -15000000, 0, 1u},
        {"duration beyond 32 bits keeps the low bits", 0,
         (std::int64_t{1} << 32) * kTicksPerSecond + 5 * kTicksPerSecond, 5u},
        {"equal times", 42 * kTicksPerSecond, 42 * kTicksPerSecond + 1, 0u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog log("T", "p", 1);
        log.StartTime(Ticks(c.startTicks));
        if (c.stopTicks != 0)
            log.StopTime(Ticks(c.stopTicks));
        EXPECT_EQ(log.GetTestDuration(), c.duration);
    }
}

// Times far apart, as the C API or a journal can give them: the difference of the ticks does
// not fit in 64 signed bits, the duration is still the low 32 bits of the exact seconds.
TEST(TestLogRecord, DurationOfExtremeTimesKeepsTheLowBitsOfTheExactDifference)
{
    // Dividing by the ticks of a second before subtracting is what keeps these cases in range: the
    // seconds differ by at most 1844674407370, while the tick counts differ by almost 2^64.
    constexpr std::int64_t kMin = INT64_MIN;
    constexpr std::int64_t kMax = INT64_MAX;
    // Stored as -922337203685 s and 922337203685 s.
    const struct
    {
        const char* what;
        std::int64_t startTicks;
        // Optional, because zero is a real stop time in this table and has to be told apart from
        // one that was never set. The rows "min, stop never set" and "min to 0 s" show that both
        // give the same duration.
        std::optional<std::int64_t> stopTicks;
        // Worked for the first row: 1844674407370 = 429 * 2^32 + 2133437386, and the remainder is
        // the duration. The second row is its negative, so it gives 2^32 - 2133437386 =
        // 2161529910.
        std::uint32_t duration;
    } cases[] = {
        {"min to max: 1844674407370 s", kMin, kMax, 2133437386u},
        {"max to min: -1844674407370 s", kMax, kMin, 2161529910u},
        {"max, stop never set", kMax, std::nullopt, 1080764955u},
        {"min, stop never set", kMin, std::nullopt, 3214202341u},
        {"min to 0 s", kMin, 0, 3214202341u},
        {"min to min", kMin, kMin, 0u},
        {"max to max", kMax, kMax, 0u},
        {"-1 s to max", -kTicksPerSecond, kMax, 3214202342u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTestLog log("T", "p", 1);
        log.StartTime(Ticks(c.startTicks));
        if (c.stopTicks)
            log.StopTime(Ticks(*c.stopTicks));
        EXPECT_EQ(log.GetTestDuration(), c.duration);
    }
}

// Reset starts a new count for the same test: what was counted and timed goes, while status,
// flags, texts and the open file stay. A caller that wants a passing status again has to set it.
TEST(TestLogRecord, ResetZeroesCountersAndTimesButKeepsEverythingElse)
{
    FragmentFolder folder;
    CTestLog log("T1", folder.path("reset.html").c_str(), 4);
    log.Open();
    FillCounters(log);
    log.TestStatus(TS_FAIL);
    log.IsActualTest(true);
    log.PointsToFailedTest(true);
    log.SetAbortedByUser();
    log.StartTime(Ticks(10 * kTicksPerSecond));
    log.StopTime(Ticks(30 * kTicksPerSecond));
    // Makes sure there is a duration to lose; otherwise the zero after Reset would prove nothing.
    ASSERT_EQ(log.GetTestDuration(), 20u);

    log.Reset();

    ExpectCounters(log, 0, 0, 0, 0, 0);
    EXPECT_EQ(log.GetTestDuration(), 0u);
    EXPECT_EQ(log.TestStatus(), TS_FAIL);
    EXPECT_TRUE(log.IsActualTest());
    EXPECT_TRUE(log.PointsToFailedTest());
    EXPECT_TRUE(log.IsAbortedByUser());
    EXPECT_STREQ(log.TestName(), "T1");
    EXPECT_STREQ(log.Anchor(), "anchor_4");
    EXPECT_TRUE(log.IsOpen());
    log.Write(TS_INFO, "x");
    // The file is read while the record is still open, so this also relies on Write flushing its
    // line.
    EXPECT_EQ(folder.read("reset.html"), OnDisk(kInfoX));

    // The stop time went back to zero, not only the start time.
    log.StartTime(Ticks(1000 * kTicksPerSecond));
    // A duration of zero could also come from two equal times that are not zero. With a stop left
    // at 30 s this would be 30 - 1000 = -970, that is 4294966326, and not the value for a stop at
    // zero.
    EXPECT_EQ(log.GetTestDuration(), 4294966296u);
}

TEST(TestLogRecord, CopyCarriesEveryValueAndOwnsItsTimesAndTexts)
{
    CTestLog source("T1", "path.html", 3);
    FillCounters(source);
    source.TestStatus(TS_WARNING);
    source.IsActualTest(true);
    source.PointsToFailedTest(true);
    source.SetAbortedByUser();
    source.StartTime(Ticks(5 * kTicksPerSecond));
    source.StopTime(Ticks(12 * kTicksPerSecond));

    CTestLog copy(source);

    ExpectCounters(copy, 1, 2, 3, 4, 5);
    EXPECT_EQ(copy.TestStatus(), TS_WARNING);
    EXPECT_TRUE(copy.IsActualTest());
    EXPECT_TRUE(copy.PointsToFailedTest());
    EXPECT_TRUE(copy.IsAbortedByUser());
    EXPECT_STREQ(copy.TestName(), "T1");
    EXPECT_STREQ(copy.TestFileName(), "path.html");
    EXPECT_STREQ(copy.Anchor(), "anchor_3");
    EXPECT_EQ(copy.GetTestDuration(), 7u);
    EXPECT_FALSE(copy.IsOpen());

    // Changing the source leaves the copy alone: times, texts and counters are its own.
    source.Reset();
    source.StartTime(Ticks(0));
    source.StopTime(Ticks(100 * kTicksPerSecond));
    source.TestName("changed");
    EXPECT_EQ(copy.GetTestDuration(), 7u);
    EXPECT_STREQ(copy.TestName(), "T1");
    EXPECT_NE(copy.TestName(), source.TestName());
    ExpectCounters(copy, 1, 2, 3, 4, 5);

    copy.StopTime(Ticks(6 * kTicksPerSecond));
    // The other direction: the copy's stop time is now 6 s. If the two shared their times, the
    // source would report 6 here.
    EXPECT_EQ(source.GetTestDuration(), 100u);
}

TEST(TestLogRecord, CopyAssignmentTakesTheSourceValuesIntoItsOwnTimes)
{
    CTestLog source("Source", "source.html", 2);
    FillCounters(source);
    source.TestStatus(TS_ABORT);
    source.IsActualTest(true);
    source.StartTime(Ticks(3 * kTicksPerSecond));
    source.StopTime(Ticks(10 * kTicksPerSecond));

    CTestLog target("Target", "target.html", 9);
    target.StartTime(Ticks(100 * kTicksPerSecond));
    // Set only on the target, so that the check below can tell replacing from merging: the
    // assignment must take over the source's false as well.
    target.PointsToFailedTest(true);

    target = source;

    EXPECT_STREQ(target.TestName(), "Source");
    EXPECT_STREQ(target.TestFileName(), "source.html");
    EXPECT_STREQ(target.Anchor(), "anchor_2");
    ExpectCounters(target, 1, 2, 3, 4, 5);
    EXPECT_EQ(target.TestStatus(), TS_ABORT);
    EXPECT_TRUE(target.IsActualTest());
    EXPECT_FALSE(target.PointsToFailedTest());
    EXPECT_FALSE(target.IsAbortedByUser());
    EXPECT_EQ(target.GetTestDuration(), 7u);

    source.StopTime(Ticks(50 * kTicksPerSecond));
    EXPECT_EQ(target.GetTestDuration(), 7u);
    target.StartTime(Ticks(0));
    // The target's start went to zero above. The source still counts from its own 3 s, so 50 - 3 =
    // 47; a shared start would give 50.
    EXPECT_EQ(source.GetTestDuration(), 47u);
}

TEST(TestLogRecord, SelfAssignmentChangesNothing)
{
    CTestLog log("T", "p.html", 5);
    FillCounters(log);
    log.StartTime(Ticks(1 * kTicksPerSecond));
    log.StopTime(Ticks(4 * kTicksPerSecond));
    // Assigning through a reference keeps the compiler from warning about a plain self-assignment,
    // while the operator still gets the same object on both sides.
    CTestLog& alias = log;
    log = alias;
    EXPECT_STREQ(log.TestName(), "T");
    EXPECT_STREQ(log.Anchor(), "anchor_5");
    ExpectCounters(log, 1, 2, 3, 4, 5);
    EXPECT_EQ(log.GetTestDuration(), 3u);
}

// The failed mark is part of what a copy takes over. The copy can be opened and reports itself
// open, yet its writes are dropped without an exception, and the file stays empty.
TEST(TestLogRecord, CopyOfAFailedRecordStaysFailed)
{
    FragmentFolder folder;
    CTestLog source("T", folder.path("failed.html").c_str(), 1);
    testlogtest::ExpectStreamFailure([&] { source.Write(TS_INFO, "x"); },
                                     testlogtest::NoFileText(folder.path("failed.html")));

    CTestLog copy(source);
    copy.Open();
    EXPECT_TRUE(copy.IsOpen());
    EXPECT_NO_THROW(copy.Write(TS_INFO, "x"));
    copy.Close();
    EXPECT_EQ(folder.read("failed.html"), "");
}

// The handle travels from source to moved to assigned, and each record it leaves reports itself
// closed. The three lines end up in one file because the stream is handed on and not opened anew.
TEST(TestLogRecord, MoveHandsTheOpenFileOver)
{
    FragmentFolder folder;
    CTestLog source("T", folder.path("move.html").c_str(), 1);
    source.Open();
    source.Write(TS_INFO, "one");

    CTestLog moved(std::move(source));
    EXPECT_TRUE(moved.IsOpen());
    // Asking a moved-from record is intended here: the class gives it a defined, closed state,
    // which MovedFromRecordIsAValidClosedRecord checks in full.
    EXPECT_FALSE(source.IsOpen());
    moved.Write(TS_INFO, "two");

    CTestLog assigned("other", folder.path("unused.html").c_str(), 2);
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.IsOpen());
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_STREQ(assigned.TestName(), "T");
    EXPECT_STREQ(assigned.Anchor(), "anchor_1");
    assigned.Write(TS_INFO, "three");
    assigned.Close();
    EXPECT_FALSE(assigned.IsOpen());

    EXPECT_EQ(folder.read("move.html"),
              OnDisk(InfoLine("one") + InfoLine("two") + InfoLine("three")));
}

// The vector has no reserved room, so adding nine records makes it move the earlier ones to new
// storage several times. If it copied them instead, destroying the old owners would close the
// files and the copies could no longer write.
TEST(TestLogRecord, RecordsRelocatedByAGrowingArrayGoOnWriting)
{
    FragmentFolder folder;
    std::vector<CTestLog> logs;
    for (int i = 1; i <= 9; ++i)
    {
        const std::string name = "t" + std::to_string(i) + ".html";
        logs.emplace_back(name.c_str(), folder.path(name).c_str(), i);
        logs.back().Open();
        logs.back().Write(TS_INFO, "before");
    }
    for (CTestLog& log : logs)
    {
        EXPECT_TRUE(log.IsOpen());
        log.Write(TS_INFO, "after");
    }
    // Destroying the records closes their files before they are read below.
    logs.clear();
    for (int i = 1; i <= 9; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(folder.read("t" + std::to_string(i) + ".html"),
                  OnDisk(InfoLine("before") + InfoLine("after")));
    }
}

// A copy writes through the owner's stream, so the lines of both appear in the order of the calls.
// Closing or destroying the copy just lets go of the stream; closing the file is left to the
// record that opened it.
TEST(TestLogRecord, CopyOfAnOpenRecordSharesTheFileButNeverClosesIt)
{
    FragmentFolder folder;
    CTestLog source("T", folder.path("shared.html").c_str(), 1);
    source.Open();
    source.Write(TS_INFO, "one");
    {
        CTestLog copy(source);
        EXPECT_TRUE(copy.IsOpen());
        copy.Write(TS_INFO, "from copy");
        copy.Close();
        EXPECT_FALSE(copy.IsOpen());
        EXPECT_TRUE(source.IsOpen());
        source.Write(TS_INFO, "two");
    }
    {
        // A copy destroyed while it still holds the handle leaves the file to its owner.
        CTestLog copy(source);
        EXPECT_TRUE(copy.IsOpen());
    }
    {
        CTestLog assignedCopy("other", folder.path("unused.html").c_str(), 2);
        // Assignment gives the same kind of borrowed handle as copy construction, so the end of
        // this block must not close the file either.
        assignedCopy = source;
        EXPECT_TRUE(assignedCopy.IsOpen());
    }
    EXPECT_TRUE(source.IsOpen());
    source.Write(TS_INFO, "three");
    source.Close();
    EXPECT_FALSE(source.IsOpen());

    EXPECT_EQ(folder.read("shared.html"), OnDisk(InfoLine("one") + InfoLine("from copy") +
                                                 InfoLine("two") + InfoLine("three")));
}

// The assignment replaces the file state along with the values. The target owned an open file,
// which it has to close before it takes over the closed state of the source.
TEST(TestLogRecord, CopyAssignmentOntoAnOpenRecordTakesTheSourceFileState)
{
    FragmentFolder folder;
    CTestLog target("Target", folder.path("target.html").c_str(), 1);
    target.Open();
    target.Write(TS_INFO, "target");

    const CTestLog closedSource("Source", folder.path("source.html").c_str(), 2);
    target = closedSource;
    EXPECT_FALSE(target.IsOpen());
    EXPECT_STREQ(target.TestFileName(), folder.path("source.html").c_str());
    // The target's old file was closed with its line flushed, and is not written again.
    EXPECT_EQ(folder.read("target.html"), OnDisk(InfoLine("target")));
    // Taking over the path does not open it, so no empty file appears.
    EXPECT_FALSE(folder.exists("source.html"));
}

// The copy holds the stream that the owner itself opened. An assignment that first closed its own
// file and then took the other's handle would close the very stream it is about to take, leaving
// the owner without a file.
TEST(TestLogRecord, AssigningItsOwnCopyBackKeepsTheRecordsFileOpen)
{
    FragmentFolder folder;
    CTestLog owner("T", folder.path("own.html").c_str(), 1);
    owner.Open();
    owner.Write(TS_INFO, "before");
    {
        const CTestLog copy(owner);
        owner = copy;
    }
    EXPECT_TRUE(owner.IsOpen());
    owner.Write(TS_INFO, "after");
    owner.Close();
    EXPECT_EQ(folder.read("own.html"), OnDisk(InfoLine("before") + InfoLine("after")));
}

// Once the owner has closed the file, no copy may write through the freed stream: each
// sees the file closed and fails as a write to a closed record does.
TEST(TestLogRecord, CopiesSeeTheFileClosedOnceTheOwnerClosesIt)
{
    const struct
    {
        const char* what;
        // The pointer is passed by reference, so that a row can destroy the owner as well as call
        // it. After the "owner destroyed" row it is null.
        void (*end)(std::unique_ptr<CTestLog>& owner);
    } cases[] = {
        {"owner closes", [](std::unique_ptr<CTestLog>& owner) { owner->Close(); }},
        {"owner destroyed", [](std::unique_ptr<CTestLog>& owner) { owner.reset(); }},
        {"owner opens again", [](std::unique_ptr<CTestLog>& owner) { owner->Open(); }},
        {"owner moved and closed",
         [](std::unique_ptr<CTestLog>& owner)
         {
             CTestLog moved(std::move(*owner));
             moved.Close();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FragmentFolder folder;
        const std::string path = folder.path("shared.html");
        auto owner = std::make_unique<CTestLog>("T", path.c_str(), 1);
        owner->Open();
        CTestLog copy(*owner);
        CTestLog assigned("A", folder.path("other.html").c_str(), 2);
        // The assignment takes the owner's path along with the stream, so the failure text below
        // is built from shared.html for this record too and not from other.html.
        assigned = *owner;
        // A copy made from a copy must notice the end of the owner in the same way, although it
        // never had the owner as its direct source.
        CTestLog copyOfCopy(copy);
        copy.Write(TS_INFO, "via copy");

        // This must also hold when the owner opens the file again: the copies do not follow it to
        // the new stream and report themselves closed.
        c.end(owner);
        for (CTestLog* record : {&copy, &assigned, &copyOfCopy})
        {
            EXPECT_FALSE(record->IsOpen());
            testlogtest::ExpectStreamFailure([&] { record->Write(TS_FAIL, "late"); },
                                             testlogtest::NoFileText(path));
            // The failure marks the copy failed: it is silent from now on.
            EXPECT_NO_THROW(record->Write(TS_FAIL, L"later"));
            EXPECT_NO_THROW(record->GenerateTempHeader());
            EXPECT_NO_THROW(record->Close());
        }
        // A copy made after the end starts out closed as well.
        CTestLog late(copy);
        EXPECT_FALSE(late.IsOpen());
        // In the "owner opens again" row the file is open once more and is closed before the read.
        // The line written through the copy is still there, so opening again did not empty the
        // file.
        if (owner)
            owner->Close();
        EXPECT_EQ(folder.read("shared.html"), OnDisk(InfoLine("via copy")));
    }
}

// A moved-from record is a valid, closed record: times zero, counters and flags as after
// construction, and every member callable.
TEST(TestLogRecord, MovedFromRecordIsAValidClosedRecord)
{
    // A growing vector moves its elements only if the move constructor cannot throw; otherwise it
    // copies them, given a copy constructor. RecordsRelocatedByAGrowingArrayGoOnWriting depends on
    // this, so a new member whose move can throw would break it.
    static_assert(std::is_nothrow_move_constructible_v<CTestLog>);
    static_assert(std::is_nothrow_move_assignable_v<CTestLog>);
    const struct
    {
        const char* what;
        bool assign;
    } cases[] = {{"move construction", false}, {"move assignment", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FragmentFolder folder;
        CTestLog source("T", folder.path("moved.html").c_str(), 1);
        source.Open();
        FillCounters(source);
        source.TestStatus(TS_FAIL);
        source.IsActualTest(true);
        source.PointsToFailedTest(true);
        source.SetAbortedByUser();
        source.StartTime(Ticks(12 * kTicksPerSecond));
        source.StopTime(Ticks(20 * kTicksPerSecond));

        // The optional lets both rows leave their result in the same place: it is either built by
        // the move or built first and then assigned to. The checks below then serve for both.
        std::optional<CTestLog> moved;
        if (c.assign)
        {
            moved.emplace("Target", folder.path("target.html").c_str(), 2);
            *moved = std::move(source);
        }
        else
        {
            moved.emplace(std::move(source));
        }
        CTestLog& target = *moved;
        EXPECT_TRUE(target.IsOpen());
        EXPECT_EQ(target.GetTestDuration(), 8u);
        ExpectCounters(target, 1, 2, 3, 4, 5);

        // The values set on the source above all differ from those of a new record, so these
        // checks show that the move puts the source back and does not leave old values behind.
        ExpectCounters(source, 0, 0, 0, 0, 0);
        EXPECT_EQ(source.GetTestDuration(), 0u);
        EXPECT_EQ(source.TestStatus(), TS_PASS);
        EXPECT_FALSE(source.IsActualTest());
        EXPECT_FALSE(source.PointsToFailedTest());
        EXPECT_FALSE(source.IsAbortedByUser());
        EXPECT_FALSE(source.IsOpen());

        const CTestLog copy(source);
        EXPECT_EQ(copy.GetTestDuration(), 0u);
        ExpectCounters(copy, 0, 0, 0, 0, 0);
        CTestLog assignedCopy("C", nullptr, 3);
        assignedCopy = source;
        EXPECT_EQ(assignedCopy.GetTestDuration(), 0u);

        source.StartTime(Ticks(5 * kTicksPerSecond));
        source.StopTime(Ticks(7 * kTicksPerSecond));
        EXPECT_EQ(source.GetTestDuration(), 2u);
        source.Reset();
        EXPECT_EQ(source.GetTestDuration(), 0u);
        // The stream has no file and its exceptions are off, so the write can just set its error
        // bits. What is checked is that the moved-from record can still produce a header without
        // throwing.
        std::ofstream report;
        source.OutputTestHeader(report, nullptr);
        // The order of these calls matters. The write to the closed record throws and marks it
        // failed, and it is this mark that makes the following GenerateTempHeader silent; called
        // first, it would throw itself.
        EXPECT_ANY_THROW(source.Write(TS_INFO, "x"));
        EXPECT_NO_THROW(source.GenerateTempHeader());
        EXPECT_NO_THROW(source.Close());

        // None of the calls on the source, Close included, may have touched the stream that was
        // handed over.
        target.Write(TS_INFO, "after the move");
        target.Close();
        EXPECT_EQ(folder.read("moved.html"), OnDisk(InfoLine("after the move")));
    }
}

TEST(TestLogRecord, DestroyingAnOpenRecordClosesItsFile)
{
    FragmentFolder folder;
    {
        CTestLog log("T", folder.path("closed.html").c_str(), 1);
        log.Open();
        log.Write(TS_INFO, "x");
        // Shows that FileIsOpen does recognize the open file; without this the check after the
        // block could pass for the wrong reason.
        EXPECT_TRUE(testsupport::FileIsOpen(folder.dir() / "closed.html"));
    }
    EXPECT_FALSE(testsupport::FileIsOpen(folder.dir() / "closed.html"));
    EXPECT_EQ(folder.read("closed.html"), OnDisk(kInfoX));
}

// TS_ABORT or TS_FAIL in the status rules out passing, whatever else is set. Without them, TS_PASS
// or TS_INFO is enough even next to other bits, such as TS_FAIL_INFO, while TS_WARNING passes only
// when it is the whole value: with TS_FAIL_INFO added it fails.
TEST(PassingStatus, PassesOnlyExactWarningOrPassOrInfoWithoutAbortOrFail)
{
    const struct
    {
        const char* what;
        // The last rows cast raw numbers to reach values without a name. 0x10000001 is bit 28 plus
        // the bit of TS_PASS and passes, so an unknown bit does no harm; 0x00000002 has no passing
        // bit and fails.
        TEST_STATUS status;
        bool passes;
    } cases[] = {
        {"TS_PASS", TS_PASS, true},
        {"TS_INFO", TS_INFO, true},
        {"TS_WARNING", TS_WARNING, true},
        {"TS_UNKNOWN", TS_UNKNOWN, false},
        {"TS_FAIL_INFO", TS_FAIL_INFO, false},
        {"TS_ABORT", TS_ABORT, false},
        {"TS_FAIL", TS_FAIL, false},
        {"TS_PASS | TS_WARNING", TS_PASS | TS_WARNING, true},
        {"TS_INFO | TS_WARNING", TS_INFO | TS_WARNING, true},
        {"TS_PASS | TS_INFO", TS_PASS | TS_INFO, true},
        {"TS_WARNING | TS_FAIL_INFO", TS_WARNING | TS_FAIL_INFO, false},
        {"TS_INFO | TS_ABORT", TS_INFO | TS_ABORT, false},
        {"TS_PASS | TS_FAIL", TS_PASS | TS_FAIL, false},
        {"TS_WARNING | TS_FAIL", TS_WARNING | TS_FAIL, false},
        {"TS_PASS | TS_FAIL_INFO", TS_PASS | TS_FAIL_INFO, true},
        {"TS_WARNING | TS_ABORT", TS_WARNING | TS_ABORT, false},
        {"unnamed bit 1", static_cast<TEST_STATUS>(0x00000002), false},
        {"unnamed bit 28 with TS_PASS", static_cast<TEST_STATUS>(0x10000001), true},
        {"all bits", static_cast<TEST_STATUS>(0xFFFFFFFF), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsPassingStatus(c.status), c.passes);
    }
}
