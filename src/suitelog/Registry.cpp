// The test array: adding records and every statistic over it, computed afresh each time.
#include <testreport/TestSuiteLog.h>

#include "suitelog/RunLayout.h"
#include "suitelog/SuiteObserver.h"
#include "testlog/Verdict.h"

#include <string>

namespace layout = testreport::layout;

// Starts the next record and makes it the current one. The records live in a vector, so adding one
// may move the others: pointers got earlier from CurrentTestLog or TestLogAt must not be used
// after this call.
void CTestSuiteLog::AddTestLog(const char* testName)
{
    testreport::SuiteObserver* const observer = testreport::InstalledSuiteObserver();
    // The observer hears of the record being left before the array grows, while that record is
    // still the last one.
    if (observer && !m_Tests->empty())
        observer->RecordLeft(*this, m_Tests->back());
    // Positions count from 1 while the array counts from 0: with two records present the new one
    // has position 3 and the fragment Test.3.html.
    const std::size_t position = m_Tests->size() + 1;
    const std::string path =
        layout::JoinPath(m_TempDirectoryName, layout::FragmentFileName(position));
    m_Tests->emplace_back(testName, path.c_str(), static_cast<int>(position));
    // Opened only once it has its place in the array, so the object that is opened is the one that
    // stays.
    m_Tests->back().Open();
}

CTestLog* CTestSuiteLog::CurrentTestLog() noexcept
{
    return m_Tests->empty() ? nullptr : &m_Tests->back();
}

// Takes the position from 1, as the fragment names do. Position 0 and positions past the last
// record give null; the test against 0 comes first, so position - 1 cannot wrap.
CTestLog* CTestSuiteLog::TestLogAt(std::size_t position) noexcept
{
    return position >= 1 && position <= m_Tests->size() ? &(*m_Tests)[position - 1] : nullptr;
}

const CTestLog* CTestSuiteLog::TestLogAt(std::size_t position) const noexcept
{
    return position >= 1 && position <= m_Tests->size() ? &(*m_Tests)[position - 1] : nullptr;
}

bool CTestSuiteLog::is_test(const CTestLog& test) noexcept
{
    return test.IsActualTest();
}

bool CTestSuiteLog::is_failed(const CTestLog& test) noexcept
{
    return testreport::IsFailure(testreport::VerdictOf(test));
}

// Records that are not actual tests are in the array but not in this number, so it can be smaller
// than the highest position.
int CTestSuiteLog::TestCount() const noexcept
{
    int count = 0;
    for (const CTestLog& test : *m_Tests)
        count += is_test(test) ? 1 : 0;
    return count;
}

int CTestSuiteLog::FailedTestCount() const noexcept
{
    int count = 0;
    for (const CTestLog& test : *m_Tests)
        count += is_failed(test) ? 1 : 0;
    return count;
}

int CTestSuiteLog::SkippedTestCount() const noexcept
{
    int count = 0;
    for (const CTestLog& test : *m_Tests)
        count += testreport::VerdictOf(test) == testreport::Verdict::Skipped ? 1 : 0;
    return count;
}

// Passed tests are what the other two counts leave over: 10 tests with 2 failed and 1 skipped give
// 7. The array is walked once for each of the three counts.
int CTestSuiteLog::PassedTestCount() const noexcept
{
    return TestCount() - FailedTestCount() - SkippedTestCount();
}

// Warnings and unknown entries do not matter here, only aborts and failures. A suite without
// records reads as passed.
bool CTestSuiteLog::SuitePassed() const noexcept
{
    std::uint32_t aborts = 0;
    std::uint32_t failures = 0;
    for (const CTestLog& test : *m_Tests)
    {
        // A recovered test whose verdict is not known never lets the suite read passed.
        if (testreport::VerdictOf(test) == testreport::Verdict::NotKnown)
            return false;
        aborts += test.AbortCount();
        failures += test.FailureCount();
    }
    return static_cast<std::uint32_t>(aborts + failures) == 0;
}

void CTestSuiteLog::GetLogStats(std::uint32_t& aborts, std::uint32_t& failures,
                                std::uint32_t& warnings, std::uint32_t& infos,
                                std::uint32_t& unknowns) const noexcept
{
    aborts = failures = warnings = infos = unknowns = 0;
    for (const CTestLog& test : *m_Tests)
    {
        aborts += test.AbortCount();
        failures += test.FailureCount();
        warnings += test.WarningCount();
        infos += test.InfoCount();
        unknowns += test.UnknownCount();
    }
}

void CTestSuiteLog::SetAbortedByUser() noexcept
{
    m_AbortedByUser = true;
    // The flag goes to the suite and, if there is one, to the current record; earlier records keep
    // their state. Both are set before the notification, so whoever is notified finds them in
    // place.
    if (CTestLog* current = CurrentTestLog())
        current->SetAbortedByUser();
    NotifySettingsChanged();
}

void CTestSuiteLog::ReleaseBuild(bool releaseBuild) noexcept
{
    m_ReleaseBuild = releaseBuild;
    NotifySettingsChanged();
}

// Indexes count from 0 here, unlike the positions of TestLogAt, and end is not included. The range
// is also cut at the array's size, so the report loop may pass i + 1 for the last record and
// simply gets null.
const char* CTestSuiteLog::GetAnchorForNextFailure(std::size_t first,
                                                   std::size_t end) const noexcept
{
    for (std::size_t i = first; i < end && i < m_Tests->size(); ++i)
    {
        if (is_failed((*m_Tests)[i]))
            return (*m_Tests)[i].Anchor();
    }
    return nullptr;
}

void CTestSuiteLog::SetTestsThatPointToOtherTests() noexcept
{
    // Without this return, size() - 1 below would wrap round to the largest std::size_t for an
    // empty array.
    if (m_Tests->empty())
        return;
    // The condition compares before it decrements, so the body sees size - 2 down to 0 and the
    // unsigned index ends without trouble: with four records it visits 2, 1 and 0. The last record
    // is never marked.
    for (std::size_t i = m_Tests->size() - 1; i-- > 0;)
    {
        if (is_failed((*m_Tests)[i]))
            (*m_Tests)[i].PointsToFailedTest(true);
    }
}
