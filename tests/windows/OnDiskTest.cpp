// The bytes on disk: fragments and the report are text-mode files, so every "\n" is CR LF,
// and the report copies a fragment whole, a Ctrl-Z byte in a message included.
#include "windows/WindowsTestHelpers.h"

#include "testlog/TestLogSupport.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::DocumentsSandbox;
using testsupport::OnDisk;
using testsupport::ReadFileBytes;
using windowstest::PathOf;
using windowstest::ReportPathOf;
using windowstest::TextOf;

namespace
{

std::string InfoLine(const std::string& content)
{
    return "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>" + content + "</DIV></DIV>\n";
}

struct Written
{
    std::string fragment; // the fragment file's bytes
    std::string report;   // the report file's bytes
};

// One record "T" (not an actual test) with its head and these messages, reported.
Written Report(const DocumentsSandbox& sandbox, const std::vector<std::string>& messages)
{
    CTestSuiteLog suite("Bytes", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    suite.AddTestLog("T");
    CTestLog* test = suite.CurrentTestLog();
    test->GenerateTempHeader();
    for (const std::string& message : messages)
        test->Write(TS_INFO, message.c_str());
    test->Close();
    Written written;
    written.fragment = ReadFileBytes(PathOf(test->TestFileName()));
    suite.CreateReportFile();
    written.report = ReadFileBytes(ReportPathOf(suite));
    suite.AttemptDeleteTempFiles();
    return written;
}

// The report after its head: the record's section and the tail.
std::string AfterHead(const std::string& reportBytes)
{
    const std::string end = OnDisk("<DIV id='suite-output'>\n");
    const std::size_t at = reportBytes.find(end);
    return at == std::string::npos ? std::string() : reportBytes.substr(at + end.size());
}

std::string Section(const std::string& details)
{
    return "<DIV id='test-header'>T</DIV>\n<DIV class='test-details'>\n" + details +
           "</DIV>\n</DIV>\n</BODY></HTML>\n";
}

} // namespace

TEST(WindowsOnDisk, EveryLineEndOfFragmentAndReportIsCrLf)
{
    DocumentsSandbox sandbox;
    const Written written = Report(sandbox, {"one", "two\nlines"});

    const std::string head = testlogtest::FragmentHead("T");
    EXPECT_EQ(written.fragment, OnDisk(head + InfoLine("one") + InfoLine("two\nlines")));

    EXPECT_EQ(written.report, OnDisk(TextOf(written.report)));
    EXPECT_EQ(written.report.find("\n\n"), std::string::npos);
    EXPECT_EQ(AfterHead(written.report), OnDisk(Section(InfoLine("one") + InfoLine("two\nlines"))));
}

// A text-mode read would end the fragment at the Ctrl-Z.
TEST(WindowsOnDisk, CtrlZInAMessageDoesNotEndTheFragment)
{
    DocumentsSandbox sandbox;
    const Written written = Report(sandbox, {"before\x1A"
                                             "after",
                                             "\x1A", "last"});

    const std::string lines = InfoLine("before\x1A"
                                       "after") +
                              InfoLine("\x1A") + InfoLine("last");
    const std::string head = testlogtest::FragmentHead("T");
    EXPECT_EQ(written.fragment, OnDisk(head + lines));
    EXPECT_EQ(AfterHead(written.report), OnDisk(Section(lines)));
}
