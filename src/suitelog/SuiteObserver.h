// The observer of a suite log's events: the one interface through which the run journal
// (src/recovery) follows a run, so that the core knows nothing of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class CTestLog;
class CTestSuiteLog;

namespace testreport
{

// Each event is called from exactly one place in the core, on the thread that caused it and
// outside the core's locks. An observer must not throw: what it cannot do it leaves undone,
// and the run goes on.
class SuiteObserver
{
public:
    // At the end of construction, once the temporary directory exists.
    virtual void SuiteStarted(const CTestSuiteLog& suite,
                              std::string_view tempDirectory) noexcept = 0;
    // After a setter changed what the report head shows (or the suite's other settings).
    virtual void SettingsChanged(const CTestSuiteLog& suite) noexcept = 0;
    // After AddMeta stored the item at `index`, with its texts as given.
    virtual void MetaAdded(const CTestSuiteLog& suite, std::size_t index, const std::string& name,
                           const std::string& content) noexcept = 0;
    // When AddTestLog leaves the current record (the last one) for a new one.
    virtual void RecordLeft(const CTestSuiteLog& suite, const CTestLog& record) noexcept = 0;
    // After a record opened its fragment file.
    virtual void RecordOpened(const CTestLog& record) noexcept = 0;
    // After a record that owned its fragment file closed it.
    virtual void RecordClosed(const CTestLog& record) noexcept = 0;
    // At the start of CreateReportFile, before the report adds its metadata items.
    virtual void ReportStarted(const CTestSuiteLog& suite) noexcept = 0;
    // At AttemptDeleteTempFiles and at destruction: a suite that was cleaned up sees it twice.
    virtual void SuiteEnded(const CTestSuiteLog& suite) noexcept = 0;

protected:
    ~SuiteObserver() = default;
};

// Installs the process's one observer, replacing the one before; null leaves the events
// unobserved. Meant for the library's static initialisation: the observer must outlive
// every suite log and record.
void InstallSuiteObserver(SuiteObserver* observer) noexcept;

// The installed observer, or null.
SuiteObserver* InstalledSuiteObserver() noexcept;

} // namespace testreport
