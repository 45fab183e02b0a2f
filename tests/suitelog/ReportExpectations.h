// Expected report texts for the suite tests: the style sheet and the fragment head (from
// tests/golden/), summary rows and whole heads, and the comparison of a report whose run-specific
// lines (workstation, date, time, operator) are matched by pattern while every other byte is
// compared exactly.
#pragma once

#include "support/Golden.h"
#include "support/GoldenMatch.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace suitetest
{

// The report's style sheet, 77 lines (tests/golden/report-style-sheet.html).
inline const std::string kReportStyleSheet = testsupport::ReadGolden("report-style-sheet.html");

using testsupport::FragmentHeadLine;

// What marks a fragment's first line as its head.
inline const std::string kFragmentHeadOpening = []
{
    const std::string line = FragmentHeadLine("");
    const std::string style = "<STYLE type='text/css'>";
    return line.substr(0, line.find(style) + style.size());
}();

// An entry text from a name and a content given as they are written.
inline std::string MetaEntry(const std::string& name, const std::string& content)
{
    return "name='" + name + "' content='" + content + "'";
}

inline std::string SummaryRow(const std::string& label, const std::string& value, bool red = false)
{
    return std::string("\t<DIV") + (red ? " style='color:#FF0000'" : "") + "><STRONG>" + label +
           "</STRONG>: " + value + "<BR></DIV>\n";
}

// Placeholders for the values that only the run knows.
inline const std::string kWorkstation = "@WORKSTATION@";
inline const std::string kDate = "@DATE@";
inline const std::string kTime = "@TIME@";
inline const std::string kOperator = "@OPERATOR@";

struct HeadFields
{
    std::string application;
    bool applicationRed = false;
    std::string suite;
    std::string os;
    std::vector<std::pair<std::string, std::string>> dutRows;
    int testCount = 0;
    std::string logFileName;
    std::string result = "passed";
    std::vector<std::string> metaEntries;
    bool extended = false;
};

inline std::string ExpectedHead(const HeadFields& fields)
{
    std::string head = "<HTML><HEAD>\n"
                       "\t<META http-equiv=\"X-UA-Compatible\" content=\"IE=edge\" />\n"
                       "\t<META charset=\"UTF-8\" />\n";
    head += kReportStyleSheet;
    head += "\t<TITLE>" + fields.logFileName + "</TITLE>\n";
    for (const std::string& entry : fields.metaEntries)
        head += "\t<META " + entry + " />\n";
    head += "</HEAD>\n<BODY><DIV id='suite-summary'>\n";
    head += SummaryRow("APPLICATION", fields.application, fields.applicationRed);
    head += SummaryRow("TEST SUITE", fields.suite);
    head += SummaryRow("OPERATING SYSTEM", fields.os);
    head += SummaryRow("WORKSTATION", kWorkstation);
    head += SummaryRow("DATE", kDate);
    head += SummaryRow("TIME", kTime);
    head += SummaryRow("OPERATOR", kOperator);
    for (const auto& row : fields.dutRows)
        head += SummaryRow(row.first, row.second);
    head += SummaryRow("NUMBER OF TESTS", std::to_string(fields.testCount));
    head += SummaryRow("LOG NAME", fields.logFileName);
    head += SummaryRow("RESULT", fields.result);
    head += "<HR>\n</DIV>\n<BR>";
    if (fields.extended && !fields.metaEntries.empty())
    {
        head += "\n<DIV class='dm_display'>";
        for (const std::string& entry : fields.metaEntries)
            head += "\t" + entry + "<BR>\n";
        head += "</DIV><BR>\n";
    }
    head += "<BR>\n<DIV id='suite-output'>\n";
    return head;
}

// A message line of status TS_INFO, with its line end.
inline std::string InfoLine(const std::string& content)
{
    return "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>" + content + "</DIV></DIV>\n";
}

inline const std::string kReportTail = "</DIV>\n</BODY></HTML>\n";

// Local time of `time` formatted in the C locale.
inline std::string LocalText(std::time_t time, const char* format)
{
    std::tm local = *std::localtime(&time);
    char buffer[128] = {};
    std::strftime(buffer, sizeof buffer, format, &local);
    return buffer;
}

// The English long date, e.g. "Friday, May 17, 2024".
inline std::string LongDate(std::time_t time)
{
    std::tm local = *std::localtime(&time);
    return LocalText(time, "%A, %B ") + std::to_string(local.tm_mday) + ", " +
           std::to_string(local.tm_year + 1900);
}

// The seconds during which something ran: opened before the call, closed after it. Read from
// the system clock as the library reads it (std::time may lag behind it on Linux).
class ClockWindow
{
public:
    ClockWindow() : m_Before(Now()), m_After(m_Before) {}
    void Close() { m_After = Now(); }
    std::time_t Before() const { return m_Before; }
    std::time_t After() const { return m_After; }

private:
    static std::time_t Now()
    {
        return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    }

    std::time_t m_Before;
    std::time_t m_After;
};

inline std::string RegexEscape(const std::string& text)
{
    static const std::string special = "\\^$.|?*+()[]{}";
    std::string escaped;
    for (char c : text)
    {
        if (special.find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// `expected` with its placeholders replaced by the values that `actual` holds in the same
// places, where those values are plausible: a workstation of at most 15 and an operator of at
// most 50 characters, and a date and a time of one second within `window`. A placeholder whose
// value is not plausible stays, so that the whole-text comparison that follows shows it.
inline std::string ResolveRunValues(const std::string& expected, const std::string& actual,
                                    const ClockWindow& window)
{
    struct Slot
    {
        const std::string* placeholder;
        std::size_t maxLength;
        std::string value;
        bool found = false;
    };
    Slot slots[] = {
        {&kWorkstation, 15, {}}, {&kDate, 64, {}}, {&kTime, 64, {}}, {&kOperator, 50, {}}};

    std::vector<std::string> expectedLines = testsupport::SplitLines(expected);
    std::vector<std::string> actualLines = testsupport::SplitLines(actual);
    for (std::size_t i = 0; i < expectedLines.size() && i < actualLines.size(); ++i)
    {
        std::string line = actualLines[i];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        for (Slot& slot : slots)
        {
            std::size_t at = expectedLines[i].find(*slot.placeholder);
            if (at == std::string::npos)
                continue;
            std::regex pattern(RegexEscape(expectedLines[i].substr(0, at)) + "([^<>]*)" +
                               RegexEscape(expectedLines[i].substr(at + slot.placeholder->size())));
            std::smatch match;
            if (std::regex_match(line, match, pattern) &&
                static_cast<std::size_t>(match[1].length()) <= slot.maxLength)
            {
                slot.value = match[1];
                slot.found = true;
            }
        }
    }

    Slot& date = slots[1];
    Slot& time = slots[2];
    if (date.found || time.found)
    {
        bool sameSecond = false;
        for (std::time_t t = window.Before(); t <= window.After() && !sameSecond; ++t)
            sameSecond = (!date.found || date.value == LongDate(t)) &&
                         (!time.found || time.value == LocalText(t, "%I:%M:%S %p"));
        if (!sameSecond)
            date.found = time.found = false;
    }

    std::string resolved = expected;
    for (const Slot& slot : slots)
    {
        std::size_t at = resolved.find(*slot.placeholder);
        if (slot.found && at != std::string::npos)
            resolved.replace(at, slot.placeholder->size(), slot.value);
    }
    return resolved;
}

// Compares a report text held in memory with `expected` (written with "\n").
inline void ExpectRunText(const std::string& actual, const std::string& expected,
                          const ClockWindow& window)
{
    EXPECT_TRUE(testsupport::SameText(ResolveRunValues(expected, actual, window), actual));
}

// Compares a file's bytes with what a text-mode write of `expected` puts on disk.
inline void ExpectRunFile(const std::filesystem::path& file, const std::string& expected,
                          const ClockWindow& window)
{
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    std::string bytes = testsupport::ReadFileBytes(file);
    EXPECT_TRUE(testsupport::SameText(
        testsupport::OnDisk(ResolveRunValues(expected, bytes, window)), bytes));
}

// A Documents sandbox that hands out a distinct sub-path below its unique one for every suite,
// so that a test may construct several suites within the same second.
class SuiteSite
{
public:
    // The sub-path of the next suite, and the folder it names below the stem.
    std::string NextSubPath()
    {
        ++m_Count;
        return m_Documents.uniqueSubPath() + "\\" + std::to_string(m_Count);
    }
    std::filesystem::path SubPathFolder(int count) const
    {
        return m_Documents.stem() / m_Documents.uniqueSubPath() / std::to_string(count);
    }
    int Count() const { return m_Count; }

    std::unique_ptr<CTestSuiteLog> Make(const char* logName = "Suite",
                                        const char* applicationName = "App")
    {
        std::string subPath = NextSubPath();
        return std::make_unique<CTestSuiteLog>(logName, subPath.c_str(), nullptr, true,
                                               applicationName);
    }

    const testsupport::DocumentsSandbox& Documents() const { return m_Documents; }

private:
    testsupport::DocumentsSandbox m_Documents;
    int m_Count = 0;
};

inline std::filesystem::path ReportPath(const CTestSuiteLog& suite)
{
    return std::filesystem::path(suite.GetLogDirectoryName()) /
           (std::string(suite.GetLogFileName()) + ".html");
}

inline std::filesystem::path TempDirectory(const CTestSuiteLog& suite)
{
    return std::filesystem::path(suite.GetLogDirectoryName()) / "temp";
}

// The names in the suite's log directory, sorted: after a failed report, the report's path
// holds what it held before (or nothing), and no new file of the report is left beside it.
inline std::vector<std::string> LogDirectoryEntries(const CTestSuiteLog& suite)
{
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(suite.GetLogDirectoryName())))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Removes a folder at the end of the test, for layouts that leave the sandbox's own sub-path,
// and then its parent when that is left empty (on Windows the parent may be shared with other
// processes, so it is never removed whole).
class RemoveAtEnd
{
public:
    explicit RemoveAtEnd(std::filesystem::path folder, bool parentIfEmpty = false)
        : m_Folder(std::move(folder)), m_ParentIfEmpty(parentIfEmpty)
    {
    }
    ~RemoveAtEnd()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
        if (m_ParentIfEmpty)
            std::filesystem::remove(m_Folder.parent_path(), ignored);
    }
    RemoveAtEnd(const RemoveAtEnd&) = delete;
    RemoveAtEnd& operator=(const RemoveAtEnd&) = delete;

private:
    std::filesystem::path m_Folder;
    bool m_ParentIfEmpty;
};

// Three closed records, each with its fragment head and one message line.
inline void AddThreeTests(CTestSuiteLog& suite)
{
    for (int i = 1; i <= 3; ++i)
    {
        const std::string name = "T" + std::to_string(i);
        suite.AddTestLog(name.c_str());
        CTestLog& record = *suite.CurrentTestLog();
        record.IsActualTest(true);
        record.GenerateTempHeader();
        record.Write(TS_INFO, ("message " + std::to_string(i)).c_str());
        record.Close();
    }
}

// The report header of a passing actual test.
inline std::string PassedHeader(int index, const std::string& name)
{
    return "<DIV id='test-header'><A  name='anchor_" + std::to_string(index) + "'>" + name +
           "</A><DIV class='test-pass'>Passed</DIV></DIV>\n";
}

} // namespace suitetest
