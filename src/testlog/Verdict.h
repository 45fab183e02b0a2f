// A record's verdict: the one rule by which the report's badge, the suite's counts and the
// JUnit file judge a record.
#pragma once

#include <testreport/TestLog.h>

#include <string_view>

namespace testreport
{

// Every writer maps each verdict in a switch of its own without a default, so that a new
// verdict makes the compiler point at every place that must show it.
enum class Verdict
{
    None,     // not an actual test: no badge, counted nowhere
    Passed,   // a passing status
    Failed,   // a failing status
    Aborted,  // a failing status with the abort bit: "Failed (Aborted)"
    Skipped,  // a passing status of a record marked skipped: not run
    NotKnown, // a recovered record whose verdict the dead run's journal does not hold
};

// The status decides, as the application stored it; the counters and the user's abort do
// not. A skipped record whose status passes is Skipped; a failing status wins over the mark. A
// recovered record whose verdict is not known is NotKnown whatever its status.
Verdict VerdictOf(const CTestLog& record) noexcept;

// A failed test: counted among the failures, and a target of the report's links onward. A
// test whose verdict is not known counts so too: it is never counted as passed.
bool IsFailure(Verdict verdict) noexcept;

// The verdict in words, as the report's badge shows it; empty for None.
std::string_view VerdictText(Verdict verdict) noexcept;

} // namespace testreport
