// The verdict of a record and what follows from it alone.
#include "testlog/Verdict.h"

namespace testreport
{

// Reduces a record to one verdict by tests in a fixed order, the first match winning, and lets the
// failure check and the wording work from that verdict alone.
Verdict VerdictOf(const CTestLog& record) noexcept
{
    if (!record.IsActualTest())
        return Verdict::None;
    if (!record.IsVerdictKnown())
        return Verdict::NotKnown;
    const TEST_STATUS status = record.TestStatus();
    if (IsPassingStatus(status))
        return record.IsSkipped() ? Verdict::Skipped : Verdict::Passed;
    // Reached only with a status that does not pass, so the abort bit merely splits the failures
    // in two.
    if ((status & TS_ABORT) != 0)
        return Verdict::Aborted;
    return Verdict::Failed;
}

bool IsFailure(Verdict verdict) noexcept
{
    switch (verdict)
    {
    case Verdict::None:
    case Verdict::Passed:
    case Verdict::Skipped:
        return false;
    case Verdict::Failed:
    case Verdict::Aborted:
    case Verdict::NotKnown:
        return true;
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return false;
}

std::string_view VerdictText(Verdict verdict) noexcept
{
    switch (verdict)
    {
    case Verdict::None:
        break;
    case Verdict::Passed:
        return "Passed";
    case Verdict::Failed:
        return "Failed";
    case Verdict::Aborted:
        return "Failed (Aborted)";
    case Verdict::Skipped:
        return "Skipped";
    case Verdict::NotKnown:
        return "Not known";
    }
    return {};
}

} // namespace testreport
