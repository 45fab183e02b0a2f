// The run journal's hooks: the events at which a suite log and its records note on disk what
// would otherwise be lost with the process (names, settings, metadata, each record's status
// and counters), so that the report of a run whose application died can be rebuilt.
//
// The journal belongs to the suite log but lives here, keyed by the suite, so that the
// exported classes carry no member for it. It is on unless ZK_RECOVERY_STATE is "0" when
// the suite log is constructed. No hook throws: a journal that cannot be written is marked
// broken and the run goes on.
#pragma once

#include <cstddef>
#include <string>

class CTestLog;
class CTestSuiteLog;

namespace testreport::journal
{

// At the end of construction: takes the run's lock and opens the journal.
void SuiteStarted(const CTestSuiteLog& suite) noexcept;
// After a setter changed what the report head shows.
void SettingsChanged(const CTestSuiteLog& suite) noexcept;
// After AddMeta stored the item at `index`.
void MetaAdded(const CTestSuiteLog& suite, std::size_t index, const std::string& name,
               const std::string& content) noexcept;
// When AddTestLog leaves the current record for a new one.
void RecordLeft(const CTestSuiteLog& suite, const CTestLog& record) noexcept;
// After a record that owned its fragment file closed it.
void RecordClosed(const CTestLog& record) noexcept;
// After a record opened its fragment file: one opened again after the journal saw it closed
// is unfinished until it is closed once more.
void RecordOpened(const CTestLog& record) noexcept;
// At the start of CreateReportFile: every record as it stands.
void ReportStarted(const CTestSuiteLog& suite) noexcept;
// At AttemptDeleteTempFiles and destruction: closes the journal and drops the run's lock.
void SuiteEnded(const CTestSuiteLog& suite) noexcept;

} // namespace testreport::journal
