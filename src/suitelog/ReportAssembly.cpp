// The report file: head, one section per record with its copied fragment, and the tail.
#include <testreport/TestSuiteLog.h>

#include "suitelog/FragmentCopy.h"
#include "suitelog/RunLayout.h"
#include "suitelog/SuiteObserver.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace layout = testreport::layout;

namespace
{

constexpr std::size_t kReportBufferSize = 64 * 1024;

// The report file's stream, which throws on every failure, with a buffer of its own. The
// buffer is declared first so that it outlives the stream, which still writes through it
// when it is destroyed by an exception.
struct ReportStream
{
    explicit ReportStream(const std::string& path) : buffer(new char[kReportBufferSize])
    {
        stream.exceptions(std::ios::failbit | std::ios::badbit);
        stream.rdbuf()->pubsetbuf(buffer.get(), kReportBufferSize);
        stream.open(path, std::ios::out | std::ios::trunc);
    }

    // The last buffered part reaches the file here; a failure must not pass as success,
    // since the application deletes the fragments once the report is written.
    void Finish()
    {
        stream.flush();
        stream.exceptions(std::ios::goodbit);
        stream.close();
    }

    std::unique_ptr<char[]> buffer;
    std::ofstream stream;
};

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
    if (testreport::SuiteObserver* observer = testreport::InstalledSuiteObserver())
        observer->ReportStarted(*this);
    AddMeta("Log-Name", layout::ReportFileName(m_LogFileName));
    AddMeta("Test-Count", std::to_string(TestCount()));

    const std::string reportPath{std::string_view(GetReportFilePath())};
    ReportStream report(reportPath);

    SetTestsThatPointToOtherTests();
    report.stream << ReportHead();

    // One fragment stream serves every record: constructing a stream costs more than the
    // copy of a short fragment. Each fragment is closed as its record is done; a failing
    // close of a file that was only read is ignored, as a stream's destructor ignores it.
    testreport::FragmentCopier copier(report.stream);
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
        tests[i].OutputTestHeader(report.stream, nextFailure);
        report.stream << "<DIV class='test-details'>\n";
        const char* fragmentPath = tests[i].TestFileName();
        fragment.open(fragmentPath ? fragmentPath : "", std::ios::in | std::ios::binary);
        copier.Copy(fragment);
        fragment.rdbuf()->close();
        report.stream << "</DIV>\n";
    }
    report.stream << ReportTail();
    report.Finish();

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
