// CTestSuiteLog::CreateJUnitFile: gathers what the JUnit file shows of the suite and writes
// it beside the HTML report.
#include <testreport/TestSuiteLog.h>

#include "junit/IsoTimestamp.h"
#include "junit/JUnitWriter.h"
#include "platform/platform.h"
#include "suitelog/RunLayout.h"

#include <fstream>
#include <memory>
#include <string>
#include <string_view>

namespace platform = testreport::platform;

namespace
{

constexpr std::size_t kOutputBufferSize = 64 * 1024;

std::string TextOf(const CSafeString& text)
{
    return std::string(std::string_view(text));
}

std::string TextOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

// The report's META entries end their texts at the first zero; the properties do too.
std::string UntilZero(const std::string& text)
{
    return std::string(text.c_str());
}

} // namespace

CSafeString CTestSuiteLog::CreateJUnitFile() const
{
    testreport::junit::JUnitSuite suite;
    suite.name = TextOf(GetSuiteName());
    if (suite.name.find_first_not_of(" \t\r\n") == std::string::npos)
        suite.name = TextOf(GetLogFileNameStem());
    suite.timestamp = testreport::junit::IsoTimestamp(TextOf(GetLogFileNameDateStamp()));
    suite.hostname = platform::ComputerName();
    if (suite.hostname.empty())
        suite.hostname = "localhost";
    suite.reportFileName = testreport::layout::ReportFileName(TextOf(GetLogFileName()));
    for (const CMetaItem& item : GetMetaItems())
        suite.properties.emplace_back(UntilZero(item.m_Name), UntilZero(item.m_Content));
    suite.properties.emplace_back("APPLICATION", TextOf(GetApplicationName()));
    suite.properties.emplace_back("OPERATING SYSTEM", TextOf(GetOSVersion()));
    suite.properties.emplace_back("OPERATOR", platform::UserName());
    if (DUTInfoExists())
    {
        const std::pair<const char*, const char*> dut[] = {
            {"TEST ID NUMBER (TID)", DUTInfoTID()},
            {"TEST-BED", DUTInfoTestBed()},
            {"ROOM NUMBER", DUTInfoRoomNumber()},
            {"COMMENTS", DUTInfoComments()},
        };
        for (const auto& [label, text] : dut)
        {
            if (text && *text)
                suite.properties.emplace_back(label, text);
        }
    }
    suite.properties.emplace_back("REPORT FILE", suite.reportFileName);
    suite.records = testreport::junit::SuiteRecords(*this);

    const std::string path = TextOf(GetJUnitFilePath());

    // Binary: the file's bytes, and so its size caps, are the same on every platform. The
    // buffer outlives the stream, which still writes through it when an exception ends it.
    const auto buffer = std::make_unique<char[]>(kOutputBufferSize);
    std::ofstream out;
    out.exceptions(std::ios::failbit | std::ios::badbit);
    out.rdbuf()->pubsetbuf(buffer.get(), kOutputBufferSize);
    out.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    testreport::junit::WriteJUnitFile(out, suite);
    out.flush();
    out.exceptions(std::ios::goodbit);
    out.close();
    return CSafeString(basic_sv_wrap<char>(path.c_str()));
}
