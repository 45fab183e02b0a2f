// How a fragment is copied into the report: empty lines left out, the first non-empty line
// dropped only when it is a fragment head, everything else byte for byte, whatever the length
// of a line and wherever it ends. Each fragment is written here as exact text.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using namespace suitetest;

// Writes each case's text straight into the fragment file of its own record, makes one report of
// them all and compares that file whole. Every case states both the fragment and what must remain
// of it in the report. Since the cases share one report, a line lost or added in one of them
// shifts all that follows.
TEST(ReportFragmentCopy, CopiesEveryLineButEmptyOnesAndALeadingFragmentHead)
{
    testsupport::EnvGuard extended("ZK_SHOW_EXTENDED_SUMMARY", std::nullopt);
    const std::string head = FragmentHeadLine("T");
    const std::string opening = kFragmentHeadOpening;
    const std::string longLine(300000, 'x');

    struct Case
    {
        const char* what;
        std::string fragment;
        std::string copied;
    };
    // A line holding just a carriage return is not empty and is copied, while a last line without
    // a line break gains one.
    const Case cases[] = {
        {"head then messages", head + "\nm1\nm2\n", "m1\nm2\n"},
        {"empty fragment", "", ""},
        {"only empty lines", "\n\n\n", ""},
        {"empty lines before the head", "\n\n" + head + "\nm\n", "m\n"},
        {"empty lines before a message", "\n\nfirst\n\nsecond\n", "first\nsecond\n"},
        {"the opening alone is a head", opening + "\nm\n", "m\n"},
        {"opening cut short is no head", opening.substr(0, opening.size() - 1) + "\nm\n",
         opening.substr(0, opening.size() - 1) + "\nm\n"},
        {"a blank before the opening is no head", " " + head + "\n", " " + head + "\n"},
        {"second head is copied", head + "\n" + head + "\n", head + "\n"},
        {"last line without line break", head + "\nm1\nlast", "m1\nlast\n"},
        {"long first line kept whole", longLine + "\nm\n", longLine + "\nm\n"},
        {"long head dropped whole", opening + longLine + "\n" + longLine + "y\n", longLine + "y\n"},
        {"carriage returns inside lines stay", "a\rb\n\r\nc\r\n", "a\rb\n\r\nc\r\n"},
        {"bytes above 127 and tabs stay", "\t\xC3\xBC\xE2\x80\x93\x7F\n",
         "\t\xC3\xBC\xE2\x80\x93\x7F\n"},
    };

    SuiteSite site;
    auto suite = site.Make();
    for (const Case& c : cases)
    {
        suite->AddTestLog(c.what);
        CTestLog& record = *suite->CurrentTestLog();
        // The record is closed before its file is truncated and rewritten from outside, so nothing
        // the record wrote remains in it.
        record.Close();
        // Opened in text mode, so line ends on disk follow the platform, as ExpectRunFile expects
        // of the report.
        std::ofstream fragment(record.TestFileName(), std::ios::trunc);
        fragment << c.fragment;
    }

    ClockWindow window;
    ASSERT_TRUE(suite->CreateReportFile());
    window.Close();

    HeadFields fields;
    fields.application = "App";
    fields.logFileName = suite->GetLogFileName();
    fields.metaEntries = {MetaEntry("Log-Name", fields.logFileName + ".html"),
                          MetaEntry("Test-Count", "0")};
    std::string expected = ExpectedHead(fields);
    // The records are not marked as actual tests, so their headers carry no anchor and no verdict,
    // and Test-Count stays 0.
    for (const Case& c : cases)
        expected += "<DIV id='test-header'>" + std::string(c.what) +
                    "</DIV>\n<DIV class='test-details'>\n" + c.copied + "</DIV>\n";
    expected += kReportTail;
    ExpectRunFile(ReportPath(*suite), expected, window);
}
