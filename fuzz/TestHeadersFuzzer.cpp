// Fuzzes the two headers of a test with hostile test names and skip reasons (markup, quotes,
// entities, line breaks, control bytes): the fragment head stays one line, and the report's
// test sections are exactly the report header lines, with the name and the reason escaped,
// and the records' messages, so that no text of a name or a reason ever reaches the report
// as markup.
#include "FuzzSupport.h"

#include <testreport/TestSuiteLog.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

using fuzzsupport::Quoted;
using fuzzsupport::ReferenceHtmlEscape;

namespace
{

// Compared byte for byte with the start of each fragment, so a change of a single blank in the
// head the library writes fails the check.
const std::string kHeadPrefix =
    "<META charset=\"UTF-8\" /><STYLE type='text/css'>.err_log, .warn_log { color: Red; }"
    ".err_log { font-weight: bold; }.label, .content { font-family: monospace; white-space: "
    "pre-line; }</STYLE><DIV style='font-weight: bold;display=inline;background-color:#DDDDDD'>";

// One generated test, used twice: to drive the library and to compute the expected output. The
// reason stays empty unless skipped is set.
struct Record
{
    std::string name;
    bool actual;
    TEST_STATUS status;
    bool skipped;
    std::string reason;
};

// A warning passes only when the status equals TS_WARNING exactly. Otherwise a pass or info bit is
// needed and an abort or fail bit overrules it, so TS_INFO | TS_ABORT does not pass.
bool Passes(TEST_STATUS status)
{
    const std::uint32_t bits = status;
    return status == TS_WARNING ||
           ((bits & (TS_PASS | TS_INFO)) != 0 && (bits & (TS_ABORT | TS_FAIL)) == 0);
}

// A record that is no actual test never counts as failed, whatever its status, and so is never the
// target of a link.
bool Failed(const Record& record)
{
    return record.actual && !Passes(record.status);
}

// The skipped badge's title: the reason on one line, escaped, its apostrophes as &#39;.
std::string ExpectedTitle(const std::string& reason)
{
    // Each break becomes its own blank, so a CR LF pair gives two.
    std::string oneLine = reason;
    for (char& c : oneLine)
        c = c == '\n' || c == '\r' ? ' ' : c;
    // Apostrophes are replaced after the escaping, since the ampersand of &#39; would otherwise be
    // escaped again. The title attribute stands in single quotes, which a bare apostrophe would
    // end.
    std::string title;
    for (const char c : ReferenceHtmlEscape(oneLine))
        title += c == '\'' ? std::string("&#39;") : std::string(1, c);
    return title;
}

// Anchors count from 1: index 0 gives anchor_1.
std::string Anchor(std::size_t index)
{
    return "anchor_" + std::to_string(index + 1);
}

// The report header line of record i, written out from the format.
std::string ExpectedHeader(const std::vector<Record>& records, std::size_t i)
{
    const Record& record = records[i];
    std::string line = "<DIV id='test-header'>";
    if (!record.actual)
        return line + ReferenceHtmlEscape(record.name) + "</DIV>\n";
    // Finds the nearest later failure; the loop stops once next is filled.
    std::string next;
    for (std::size_t j = i + 1; j < records.size() && next.empty(); ++j)
    {
        if (Failed(records[j]))
            next = Anchor(j);
    }
    // Only a failed test with a later failure gets a link. With records 0 and 2 failed and 1
    // passed, record 0 links to anchor_3 and record 2 has no link.
    const bool link = Failed(record) && i + 1 < records.size() && !next.empty();
    line += "<A  name='" + Anchor(i) + "'>";
    if (link)
        line += "<A href='#" + next + "'>";
    line += ReferenceHtmlEscape(record.name) + "</A>";
    if (link)
        line += "</A>";
    // The skipped badge needs a passing status; a skipped test with a failing one falls through to
    // the failure badges.
    if (Passes(record.status) && record.skipped)
    {
        line += "<DIV class='test-skip' style='float: right; border-left: ridge 2px #FFFDD; "
                "min-width: 6em; background-color: #C0C0C0;'";
        if (!record.reason.empty())
            line += " title='" + ExpectedTitle(record.reason) + "'";
        line += ">Skipped</DIV>";
    }
    else if (Passes(record.status))
        line += "<DIV class='test-pass'>Passed</DIV>";
    else if (record.status & TS_ABORT)
        line += "<DIV class='test-fail'>Failed (Aborted)</DIV>";
    else
        line += "<DIV class='test-fail'>Failed</DIV>";
    return line + "</DIV>\n";
}

// Plain text without markup characters, so it reads the same in fragment and report.
std::string MessageText(std::size_t index)
{
    return "message " + std::to_string(index + 1);
}

std::string ExpectedMessageLine(std::size_t index)
{
    return "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>" + MessageText(index) +
           "</DIV></DIV>\n";
}

TEST_STATUS ConsumeStatus(FuzzedDataProvider& in)
{
    static const TEST_STATUS kStatuses[] = {TS_PASS,  TS_INFO,      TS_WARNING, TS_FAIL,
                                            TS_ABORT, TS_FAIL_INFO, TS_UNKNOWN, TS_INFO | TS_ABORT};
    // The upper bound is inclusive: 0 to 7 pick from the eight listed statuses, and 8 asks for an
    // arbitrary 32-bit value.
    const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, std::size(kStatuses));
    if (pick == std::size(kStatuses))
        return static_cast<TEST_STATUS>(in.ConsumeIntegral<std::uint32_t>());
    return kStatuses[pick];
}

} // namespace

// Builds one to three records from the input, plays them through a suite, checks each fragment
// once its record is closed, then compares the report from the suite output to its end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const fuzzsupport::Sandbox& sandbox = fuzzsupport::Sandbox::Get();

    std::vector<Record> records;
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(1, 3);
    for (std::size_t i = 0; i < count; ++i)
    {
        // Braced initialisers run left to right, which fixes the order in which the input bytes
        // are consumed.
        Record record{in.ConsumeRandomLengthString(96),
                      in.ConsumeBool(),
                      ConsumeStatus(in),
                      in.ConsumeBool(),
                      {}};
        if (record.skipped)
            record.reason = in.ConsumeRandomLengthString(64);
        // The name and the reason are zero-terminated arguments.
        record.name = record.name.c_str();
        // The expected texts must end where the library stops reading, so a zero byte and what
        // follows it are dropped here.
        record.reason = record.reason.c_str();
        records.push_back(std::move(record));
    }

    std::string context = "\nnames";
    for (const Record& record : records)
        context +=
            " " + Quoted(record.name) + (record.skipped ? " skipped " + Quoted(record.reason) : "");
    {
        CTestSuiteLog suite("fuzz", "", nullptr, true, "fuzz");
        for (std::size_t i = 0; i < records.size(); ++i)
        {
            suite.AddTestLog(records[i].name.c_str());
            CTestLog* test = suite.CurrentTestLog();
            test->IsActualTest(records[i].actual);
            // The expected badge is computed from this status, so the info message written below
            // must leave it unchanged.
            test->TestStatus(records[i].status);
            if (records[i].skipped)
                test->Skip(records[i].reason.c_str());
            test->GenerateTempHeader();
            test->Write(TS_INFO, MessageText(i).c_str());
            test->Close();

            // The head is one line: a line break of the name is written as a blank.
            std::string shownName = records[i].name;
            for (char& c : shownName)
                c = c == '\n' || c == '\r' ? ' ' : c;
            const std::string fragment = fuzzsupport::ReadFileBytes(test->TestFileName());
            const std::string expected =
                kHeadPrefix + shownName + "<HR></DIV>\n" + ExpectedMessageLine(i);
            FUZZ_CHECK(fragment == expected,
                       "fragment " + Quoted(fragment) + "\nexpected " + Quoted(expected) + context);
        }
        // Runs after all records are complete, because a failed test's header depends on the tests
        // that follow it.
        suite.CreateReportFile();

        const std::string report = fuzzsupport::ReadFileBytes(
            std::string(suite.GetLogDirectoryName()) + "/" + suite.GetLogFileName() + ".html");
        const std::string opening = "<DIV id='suite-output'>\n";
        const std::size_t start = report.find(opening);
        FUZZ_CHECK(start != std::string::npos, "no suite output in the report" + context);
        // Takes everything to the end of the file, so stray text after the last section also fails
        // the comparison.
        const std::string sections = report.substr(start + opening.size());
        std::string expected;
        for (std::size_t i = 0; i < records.size(); ++i)
            expected += ExpectedHeader(records, i) + "<DIV class='test-details'>\n" +
                        ExpectedMessageLine(i) + "</DIV>\n";
        expected += "</DIV>\n</BODY></HTML>\n";
        FUZZ_CHECK(sections == expected, "test sections " + Quoted(sections) + "\nexpected " +
                                             Quoted(expected) + context);
    }
    // The suite's scope has ended by now, so its destructor runs before the sandbox is emptied for
    // the next input.
    sandbox.Clear();
    return 0;
}
