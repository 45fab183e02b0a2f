// The report file: head, one section per record with its copied fragment, and the tail.
#include <testreport/FailureReason.h>
#include <testreport/TestSuiteLog.h>

#include "suitelog/DurableFile.h"
#include "suitelog/FragmentCopy.h"
#include "suitelog/RunLayout.h"
#include "suitelog/SuiteObserver.h"
#include "suitelog/Switches.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace layout = testreport::layout;

namespace
{

// ZK_JUNIT_REPORT: off unless set; on, the JUnit file goes beside the report (an empty
// path); any other value is where it goes. Sets `path` and returns whether it is wanted.
bool JUnitReportWanted(std::string& path)
{
    switch (testreport::ReadSwitch("ZK_JUNIT_REPORT", &path))
    {
    case testreport::SwitchValue::Unset:
    case testreport::SwitchValue::Off:
        return false;
    case testreport::SwitchValue::On:
        path.clear();
        return true;
    case testreport::SwitchValue::Other:
        return true;
    }
    return false;
}

} // namespace

std::string CTestSuiteLog::ReportTail()
{
    return "</DIV>\n</BODY></HTML>\n";
}

bool CTestSuiteLog::CreateReportFile()
{
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->ReportStarted(*this);
    AddMetaItem("Log-Name", layout::ReportFileName(m_LogFileName), true);
    AddMetaItem("Test-Count", std::to_string(TestCount()), true);

    // The report is written beside the old one and renamed over it once it is on the device:
    // a failure or a power cut leaves the old report (or none), never a part of one. A
    // failure must not pass as success, since the application deletes the fragments once
    // the report is written.
    const std::string reportPath{std::string_view(GetReportFilePath())};
    testreport::DurableFileWriter writer(reportPath, true);
    std::ofstream& report = writer.Stream();

    SetTestsThatPointToOtherTests();
    report << ReportHead();

    // One fragment stream serves every record: constructing a stream costs more than the
    // copy of a short fragment. Each fragment is closed as its record is done; a failing
    // close of a file that was only read is ignored, as a stream's destructor ignores it.
    testreport::FragmentCopier copier(report);
    std::ifstream fragment;
    fragment.exceptions(std::ios::failbit | std::ios::badbit);
    const std::vector<CTestLog>& tests = *m_Tests;
    const char* nextFailure = nullptr;
    for (std::size_t i = 0; i < tests.size(); ++i)
    {
        // The next failure after record i is the one after record i - 1 unless record i is
        // that failure: so each part of the array is searched once.
        if (i == 0 || is_failed(tests[i]))
            nextFailure = GetAnchorForNextFailure(i + 1, tests.size());
        tests[i].OutputTestHeader(report, nextFailure);
        report << "<DIV class='test-details'>\n";
        const char* fragmentPath = tests[i].TestFileName();
        fragment.open(fragmentPath ? fragmentPath : "", std::ios::in | std::ios::binary);
        copier.Copy(fragment);
        fragment.rdbuf()->close();
        report << "</DIV>\n";
    }
    report << ReportTail();
    writer.Commit();

    // The JUnit file is an extra for CI systems: the HTML report is written and stays the
    // result, whatever happens to the extra.
    std::string junitPath;
    m_JUnitFileError = CSafeString();
    if (JUnitReportWanted(junitPath))
    {
        try
        {
            CreateJUnitFile(junitPath.c_str());
        }
        catch (const std::exception& error)
        {
            const std::string text = error.what() + testreport::FailureReason(error);
            m_JUnitFileError = CSafeString(basic_sv_wrap<char>(text.c_str()));
        }
        catch (...)
        {
            m_JUnitFileError = CSafeString(basic_sv_wrap<char>("unknown failure"));
        }
    }
    return true;
}
