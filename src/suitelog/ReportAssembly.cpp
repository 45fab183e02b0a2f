// The report file: head, one section per record with its copied fragment, and the tail.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "suitelog/FragmentCopy.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr std::size_t kReportBufferSize = 64 * 1024;

// Any non-empty value asks for the JUnit file beside the report.
bool JUnitReportWanted()
{
    const char* value = std::getenv("ZK_JUNIT_REPORT");
    return value && *value;
}

} // namespace

std::string CTestSuiteLog::ReportTail()
{
    return "</DIV>\n</BODY></HTML>\n";
}

bool CTestSuiteLog::CreateReportFile()
{
    const std::string reportFileName = std::string(std::string_view(m_LogFileName)) + ".html";
    AddMeta("Log-Name", reportFileName);
    AddMeta("Test-Count", std::to_string(TestCount()));

    std::string reportPath{std::string_view(m_LogDirectoryName)};
    reportPath += platform::kPathSeparator;
    reportPath += reportFileName;

    // The buffer outlives the stream, which still writes through it when it is destroyed
    // by an exception.
    const auto reportBuffer = std::make_unique<char[]>(kReportBufferSize);
    std::ofstream report;
    report.exceptions(std::ios::failbit | std::ios::badbit);
    report.rdbuf()->pubsetbuf(reportBuffer.get(), kReportBufferSize);
    report.open(reportPath, std::ios::out | std::ios::trunc);

    SetTestsThatPointToOtherTests();
    report << ReportHead();

    // The anchor of the next failed test after each record, found in one backward pass.
    std::vector<CTestLog>& tests = *m_Tests;
    std::vector<const char*> nextFailure(tests.size(), nullptr);
    const char* next = nullptr;
    for (std::size_t i = tests.size(); i-- > 0;)
    {
        nextFailure[i] = next;
        if (is_failed(tests[i]))
            next = tests[i].Anchor();
    }

    // One fragment stream serves every record: constructing a stream costs more than the
    // copy of a short fragment. Each fragment is closed as its record is done; a failing
    // close of a file that was only read is ignored, as a stream's destructor ignores it.
    testreport::FragmentCopier copier(report);
    std::ifstream fragment;
    fragment.exceptions(std::ios::failbit | std::ios::badbit);
    for (std::size_t i = 0; i < tests.size(); ++i)
    {
        tests[i].OutputTestHeader(report, nextFailure[i]);
        report << "<DIV class='test-details'>\n";
        const char* fragmentPath = tests[i].TestFileName();
        fragment.open(fragmentPath ? fragmentPath : "", std::ios::in | std::ios::binary);
        copier.Copy(fragment);
        fragment.rdbuf()->close();
        report << "</DIV>\n";
    }
    report << ReportTail();

    // The last buffered part reaches the file here; a failure must not pass as success,
    // since the application deletes the fragments once the report is written.
    report.flush();
    report.exceptions(std::ios::goodbit);
    report.close();

    // The JUnit file is an extra for CI systems: the HTML report is written and stays the
    // result, whatever happens to the extra.
    if (JUnitReportWanted())
    {
        try
        {
            CreateJUnitFile();
        }
        catch (...)
        {
        }
    }
    return true;
}
