// CTestSuiteLog::CreateJUnitFile: gathers what the JUnit file shows of the suite and writes
// it beside the HTML report.
#include <testreport/TestSuiteLog.h>

#include "junit/IsoTimestamp.h"
#include "junit/JUnitWriter.h"
#include "platform/platform.h"
#include "suitelog/DurableFile.h"
#include "suitelog/RunLayout.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform = testreport::platform;

namespace
{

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
    return CreateJUnitFile(nullptr);
}

CSafeString CTestSuiteLog::CreateJUnitFile(const char* path) const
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
    // The head's rows that name the run; the application's items come before them.
    std::vector<std::pair<std::string, std::string>> head;
    head.emplace_back("APPLICATION", TextOf(GetApplicationName()));
    head.emplace_back("OPERATING SYSTEM", TextOf(GetOSVersion()));
    head.emplace_back("OPERATOR", platform::UserName());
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
                head.emplace_back(label, text);
        }
    }
    head.emplace_back("REPORT FILE", suite.reportFileName);
    // The report's own bookkeeping is no property, and an item named as a row of the head
    // would name that property twice: the row wins, as the report's summary shows it.
    for (const CMetaItem& item : GetMetaItems())
    {
        const std::string name = UntilZero(item.m_Name);
        const auto sameName = [&name](const auto& row) { return row.first == name; };
        if (!item.m_AddedByLibrary && std::none_of(head.begin(), head.end(), sameName))
            suite.properties.emplace_back(name, UntilZero(item.m_Content));
    }
    suite.properties.insert(suite.properties.end(), head.begin(), head.end());
    suite.records = testreport::junit::SuiteRecords(*this);

    std::string target = path && *path ? std::string(path) : TextOf(GetJUnitFilePath());
    if (path && *path && platform::KindOf(target) == platform::EntryKind::Directory)
        target = testreport::layout::JoinPath(
            target, testreport::layout::JUnitFileName(TextOf(GetLogFileName())));

    // Binary: the file's bytes, and so its size caps, are the same on every platform. Written
    // beside the old file and renamed over it once it is on the device.
    testreport::DurableFileWriter writer(target, false);
    testreport::junit::WriteJUnitFile(writer.Stream(), suite);
    writer.Commit();
    return CSafeString(basic_sv_wrap<char>(target.c_str()));
}
