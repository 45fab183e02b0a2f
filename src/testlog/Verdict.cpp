// The verdict of a record and what follows from it alone.
#include "testlog/Verdict.h"

namespace testreport
{

Verdict VerdictOf(const CTestLog& record) noexcept
{
    if (!record.IsActualTest())
        return Verdict::None;
    if (!record.IsVerdictKnown())
        return Verdict::NotKnown;
    const TEST_STATUS status = record.TestStatus();
    if (IsPassingStatus(status))
        return Verdict::Passed;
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
        return false;
    case Verdict::Failed:
    case Verdict::Aborted:
    case Verdict::NotKnown:
        return true;
    }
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
    case Verdict::NotKnown:
        return "Not known";
    }
    return {};
}

} // namespace testreport
