// The report head: document head, style sheet, title, META lines, summary and the opening
// of the suite-output block.
#include <testreport/TestSuiteLog.h>

#include "platform/platform.h"
#include "suitelog/FormatToBuffer.h"
#include "suitelog/ReportStyleSheet.h"
#include "suitelog/SuiteObserver.h"
#include "suitelog/SummaryRow.h"
#include "testlog/HtmlEscape.h"

#include <baseutil/TimeFormat.h>
#include <baseutil/Utf8.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform = testreport::platform;

using testreport::FormatSummaryRow;

namespace
{

// Any value, even "0", switches the extended summary on; only unset or empty leaves it off.
bool ExtendedSummaryWanted()
{
    const char* value = std::getenv("ZK_SHOW_EXTENDED_SUMMARY");
    return value && *value;
}

// The RESULT row's value: "passed", or "failed" linked to the first failed test if any.
std::string ResultText(bool passed, const char* firstFailureAnchor)
{
    CSimpleBuffer result;
    if (passed)
        testreport::FormatToBuffer(result, "passed");
    else if (firstFailureAnchor)
        testreport::FormatToBuffer(result, "<A href='#%s'>failed</A>", firstFailureAnchor);
    else
        testreport::FormatToBuffer(result, "failed");
    return testreport::BufferText(result);
}

struct DutRow
{
    const char* label;
    const CSafeString& text;
};

// The device-under-test rows, in red, each only when its text is not empty.
std::string DutRows(std::initializer_list<DutRow> rows)
{
    std::string text;
    for (const DutRow& row : rows)
    {
        if (!row.text.empty())
            text += FormatSummaryRow(row.label, row.text, true);
    }
    return text;
}

// The RECOVERED row's value: when the recovery rebuilt the report, as its "Recovered" item
// says (the last one: a run's own item of that name comes back before it).
std::string RecoveredText(const std::vector<CMetaItem>& items)
{
    for (auto item = items.rbegin(); item != items.rend(); ++item)
    {
        if (item->m_Name == "Recovered")
            return testreport::HtmlEscape(item->m_Content);
    }
    return "yes";
}

// A text given as UTF-8, stored as a wide text's conversion stores it: as it is when it is
// well-formed, else with U+FFFD for each ill-formed part. Null leaves no text.
void SetUtf8Text(CSafeString& target, const char* text)
{
    if (!text || baseutil::IsWellFormedUtf8(text))
        target.set(basic_sv_wrap<char>(text));
    else
        target.set(basic_sv_wrap<wchar_t>(baseutil::WideFromUtf8(text).c_str()));
}

} // namespace

void CTestSuiteLog::DUTInfoExists(bool exists) noexcept
{
    m_DUTInfoExists = exists;
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoTID(const wchar_t* text)
{
    m_DUTInfoTID.set(basic_sv_wrap<wchar_t>(text));
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoRoomNumber(const wchar_t* text)
{
    m_DUTInfoRoomNumber.set(basic_sv_wrap<wchar_t>(text));
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoTestBed(const wchar_t* text)
{
    m_DUTInfoTestBed.set(basic_sv_wrap<wchar_t>(text));
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoComments(const wchar_t* text)
{
    m_DUTInfoComments.set(basic_sv_wrap<wchar_t>(text));
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoTID(const char* text)
{
    SetUtf8Text(m_DUTInfoTID, text);
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoRoomNumber(const char* text)
{
    SetUtf8Text(m_DUTInfoRoomNumber, text);
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoTestBed(const char* text)
{
    SetUtf8Text(m_DUTInfoTestBed, text);
    NotifySettingsChanged();
}

void CTestSuiteLog::DUTInfoComments(const char* text)
{
    SetUtf8Text(m_DUTInfoComments, text);
    NotifySettingsChanged();
}

CTestSuiteLog::RunHead CTestSuiteLog::CurrentRunHead()
{
    RunHead head;
    head.workstation = platform::ComputerName();
    const ZkTimePoint now =
        std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now());
    head.date = std::string(std::string_view(TimeToString("%#x", now)));
    head.time = std::string(std::string_view(TimeToString("%I:%M:%S %p", now)));
    head.user = platform::UserName();
    return head;
}

std::string CTestSuiteLog::ReportHead() const
{
    const RunHead run = m_RecoveredRun ? *m_RecoveredRun : CurrentRunHead();

    CSimpleBuffer testCountBuffer;
    testreport::FormatToBuffer(testCountBuffer, "%d", TestCount());
    const std::string testCount = testreport::BufferText(testCountBuffer);

    const bool passed = SuitePassed();
    const std::string result =
        ResultText(passed, passed ? nullptr : GetAnchorForNextFailure(0, m_Tests->size()));

    std::string dutRows;
    if (m_DUTInfoExists)
        dutRows = DutRows({{"TEST ID NUMBER (TID)", m_DUTInfoTID},
                           {"TEST-BED", m_DUTInfoTestBed},
                           {"ROOM NUMBER", m_DUTInfoRoomNumber},
                           {"COMMENTS", m_DUTInfoComments}});

    std::string head;
    head += "<HTML><HEAD>\n";
    head += "\t<META http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />\n";
    head += "\t<META charset=\"UTF-8\" />\n";
    head += testreport::kReportStyleSheet;
    head += "\t<TITLE>";
    head += std::string_view(m_LogFileName);
    head += "</TITLE>\n";
    head += GetMetaTags();
    head += "</HEAD>\n";
    head += "<BODY>";
    head += "<DIV id='suite-summary'>\n";
    head += FormatSummaryRow("APPLICATION", m_ApplicationName, m_ReleaseBuild);
    head += FormatSummaryRow("TEST SUITE", m_SuiteName, true);
    head += FormatSummaryRow("OPERATING SYSTEM", m_OSVersion, true);
    head += FormatSummaryRow("WORKSTATION", run.workstation, true);
    head += FormatSummaryRow("DATE", run.date, true);
    head += FormatSummaryRow("TIME", run.time, true);
    head += FormatSummaryRow("OPERATOR", run.user, true);
    head += dutRows;
    head += FormatSummaryRow("NUMBER OF TESTS", testCount, true);
    head += FormatSummaryRow("LOG NAME", m_LogFileName, true);
    head += FormatSummaryRow("RESULT", result, true);
    if (m_RecoveredRun)
        head += FormatSummaryRow("RECOVERED", RecoveredText(*m_MetaItems), true);
    head += "<HR>\n";
    head += "</DIV>\n";
    head += "<BR>";
    head += DisplayMetaTags(ExtendedSummaryWanted());
    head += "<BR>\n<DIV id='suite-output'>\n";
    return head;
}
