// Records one test through the installed library and checks the fragment file line by line,
// the report's test section, and that the library's stream failures carry the stream error
// code as this application's runtime sees it. The one argument names the file that holds
// the expected fragment head, "@TEST_NAME@" standing for the test's name.
#include <testreport/TestSuiteLog.h>

#include <cstdio>
#include <fstream>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Drives one suite through its life in order: open a test, write to it, read its fragment, close
// it, create the report, then write once more to provoke an error. Each result goes through Check,
// which counts failures here and lets the run go on, so one run can show several. The count
// decides the exit code at the end.
int g_Failures = 0;

void Check(bool condition, const std::string& what)
{
    if (!condition)
    {
        std::printf("consumer: FAILED: %s\n", what.c_str());
        ++g_Failures;
    }
}

// Read in text mode, so that the platform's line ends come back as "\n".
std::vector<std::string> ReadLines(const std::string& path)
{
    // A file that can't be opened gives no lines, which then shows up as a failed comparison.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Uses only the file's first line and replaces only the first placeholder; an empty file gives an
// empty head.
std::string FragmentHead(const char* file, const std::string& testName)
{
    const std::vector<std::string> lines = ReadLines(file);
    std::string head = lines.empty() ? std::string() : lines.front();
    const std::string placeholder = "@TEST_NAME@";
    const std::size_t at = head.find(placeholder);
    if (at != std::string::npos)
        head.replace(at, placeholder.size(), testName);
    return head;
}

} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks wrong usage, apart from 1 for failed checks.
    if (argc != 2)
    {
        std::printf("consumer: FAILED: usage: consumer FRAGMENT-HEAD-FILE\n");
        return 2;
    }
    try
    {
        CTestSuiteLog suite("Consumer", "Package\\Check", nullptr, true, "Consumer");
        // The markup in the name tells the two outputs apart: the fragment head is expected to
        // hold it raw, the report escaped.
        suite.AddTestLog("Widget <A>");
        CTestLog* test = suite.CurrentTestLog();
        test->IsActualTest(true);
        test->GenerateTempHeader();
        test->Write(TS_INFO, "a&b");
        test->Write(TS_FAIL, "x", "color: blue");
        test->Write(TS_PASS, L"wide \u00e9");
        test->TestStatus(TS_FAIL);
        test->IncrFailures();

        const std::vector<std::string> expected = {
            FragmentHead(argv[1], "Widget <A>"),
            "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>a&amp;b</DIV></DIV>",
            "<DIV class='err_log' style='color: blue'><DIV class='label'>FAIL</DIV><DIV "
            "class='content'>x</DIV></DIV>",
            "<DIV ><DIV class='label'>?\?\?</DIV><DIV class='content'>wide \xC3\xA9</DIV></DIV>",
        };
        // Read before Close, so this also requires the written lines to be in the file already.
        const std::vector<std::string> fragment = ReadLines(test->TestFileName());
        Check(fragment == expected, "fragment file lines");
        test->Close();

        suite.CreateReportFile();
        // Joins with the separator the directory name already uses: a backslash if it contains
        // one, otherwise a slash.
        const std::string report =
            std::string(suite.GetLogDirectoryName()) +
            (std::string(suite.GetLogDirectoryName()).find('\\') == std::string::npos ? "/"
                                                                                      : "\\") +
            suite.GetLogFileName() + ".html";
        const std::vector<std::string> lines = ReadLines(report);
        // The report has its own test header, so the fragment's head, expected[0], is left out and
        // only the three message lines recur.
        const std::vector<std::string> section = {
            "<DIV id='test-header'><A  name='anchor_1'>Widget &lt;A&gt;</A><DIV "
            "class='test-fail'>Failed</DIV></DIV>",
            "<DIV class='test-details'>",
            expected[1],
            expected[2],
            expected[3],
            "</DIV>",
            "</DIV>",
            "</BODY></HTML>"};
        // The size test must come first: with fewer than eight lines, the iterator arithmetic
        // would step before the start of the vector.
        Check(lines.size() > section.size() &&
                  std::vector<std::string>(lines.end() - static_cast<long>(section.size()),
                                           lines.end()) == section,
              "report test section and tail");

        // Only a stream failure counts as the expected outcome. Any other exception passes to the
        // outer handler and is recorded as a failure.
        try
        {
            test->Write(TS_INFO, "after close");
            Check(false, "a write to a closed record throws");
        }
        catch (const std::ios_base::failure& error)
        {
            // The comparison covers the error category as well as the value, so it fails if
            // library and application don't share one iostream category.
            Check(error.code() == std::io_errc::stream, "stream failure carries io_errc::stream");
        }
        suite.AttemptDeleteTempFiles();
    }
    catch (const std::exception& error)
    {
        Check(false, std::string("unexpected exception: ") + error.what());
    }
    if (g_Failures == 0)
        std::printf("consumer: all checks passed\n");
    return g_Failures == 0 ? 0 : 1;
}
