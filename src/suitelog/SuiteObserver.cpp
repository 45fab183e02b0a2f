// The installed suite observer, and the suite log's steps that tell it of changed settings
// and of the suite's end.
#include "suitelog/SuiteObserver.h"

#include <testreport/TestSuiteLog.h>

#include <atomic>

namespace testreport
{

namespace
{

// Constant-initialised, so that an observer installed from another file's static
// initialisation is never overwritten by this one's.
std::atomic<SuiteObserver*> g_Observer{nullptr};

} // namespace

void InstallSuiteObserver(SuiteObserver* observer) noexcept
{
    g_Observer.store(observer, std::memory_order_release);
}

SuiteObserver* InstalledSuiteObserver() noexcept
{
    return g_Observer.load(std::memory_order_acquire);
}

} // namespace testreport

void CTestSuiteLog::NotifySettingsChanged() const noexcept
{
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->SettingsChanged(*this);
}

void CTestSuiteLog::NotifySuiteEnded() const noexcept
{
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->SuiteEnded(*this);
}
