// Several threads writing to records of their own while others add metadata to the same suite:
// the report holds every line and every item once and whole. Also run under ThreadSanitizer.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace suitetest;
using Inspector = TestSuiteLogInspector;

namespace
{

// `writers` threads write `lineCount` lines each into records of their own while
// `metaThreads` threads add `itemCount` metadata items each; then the report is checked
// line by line.
void ExpectEveryLineAndItemOnceAndWhole(int writers, int lineCount, int metaThreads, int itemCount)
{
    testsupport::EnvGuard extended("ZK_SHOW_EXTENDED_SUMMARY", std::nullopt);
    SuiteSite site;
    auto suite = site.Make();

    for (int w = 0; w < writers; ++w)
    {
        suite->AddTestLog(("Writer " + std::to_string(w)).c_str());
        suite->CurrentTestLog()->IsActualTest(true);
    }
    std::vector<CTestLog*> records;
    for (int w = 0; w < writers; ++w)
        records.push_back(&Inspector::Record(*suite, w));

    auto lineText = [](int writer, int line)
    {
        // Long enough that a torn write would show.
        return "writer " + std::to_string(writer) + " line " + std::to_string(line) + " " +
               std::string(40, static_cast<char>('a' + writer));
    };

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w)
        threads.emplace_back(
            [&, w]
            {
                CTestLog& record = *records[w];
                record.GenerateTempHeader();
                for (int line = 0; line < lineCount; ++line)
                {
                    const std::string text = lineText(w, line);
                    if (line % 2)
                        record.Write(TS_INFO, text.c_str());
                    else
                        record.Write(TS_INFO, std::wstring(text.begin(), text.end()).c_str());
                }
                record.Close();
            });
    for (int m = 0; m < metaThreads; ++m)
        threads.emplace_back(
            [&, m]
            {
                for (int item = 0; item < itemCount; ++item)
                    suite->AddMeta("thread-" + std::to_string(m), "item " + std::to_string(item));
            });
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_TRUE(suite->CreateReportFile());
    std::vector<std::string> lines =
        testsupport::SplitLines(testsupport::ReadFileBytes(ReportPath(*suite)));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

    std::map<std::string, int> seen;
    for (const std::string& line : lines)
        ++seen[line];

    // Each writer's lines stand in its own section, in the order written.
    for (int w = 0; w < writers; ++w)
    {
        SCOPED_TRACE("writer " + std::to_string(w));
        const std::string header = "<DIV id='test-header'><A  name='anchor_" +
                                   std::to_string(w + 1) + "'>Writer " + std::to_string(w) +
                                   "</A><DIV class='test-pass'>Passed</DIV></DIV>";
        auto at = std::find(lines.begin(), lines.end(), header);
        ASSERT_NE(lines.end(), at);
        ASSERT_EQ("<DIV class='test-details'>", *++at);
        for (int line = 0; line < lineCount; ++line)
        {
            const std::string expected = InfoLine(lineText(w, line));
            ASSERT_EQ(expected.substr(0, expected.size() - 1), *++at) << "line " << line;
            EXPECT_EQ(1, seen[*at]);
        }
        EXPECT_EQ("</DIV>", *++at);
    }

    // Each item once, each thread's items in the order added.
    std::vector<int> next(metaThreads, 0);
    int metaLines = 0;
    for (const std::string& line : lines)
    {
        if (line.rfind("\t<META name='thread-", 0) != 0)
            continue;
        ++metaLines;
        EXPECT_EQ(1, seen[line]) << line;
        const int m = line[20] - '0';
        ASSERT_TRUE(m >= 0 && m < metaThreads) << line;
        EXPECT_EQ("\t<META " +
                      MetaEntry("thread-" + std::to_string(m), "item " + std::to_string(next[m])) +
                      " />",
                  line);
        ++next[m];
    }
    EXPECT_EQ(metaThreads * itemCount, metaLines);
    for (int m = 0; m < metaThreads; ++m)
        EXPECT_EQ(itemCount, next[m]);
}

} // namespace

TEST(SuiteConcurrency, LinesOfWritersAndItemsOfOtherThreadsEachAppearOnceAndWhole)
{
    ExpectEveryLineAndItemOnceAndWhole(4, 200, 3, 150);
}

// The stress load: sixteen writers of ten thousand lines each and eight threads adding
// metadata, all at once.
TEST(SuiteConcurrency, SixteenWritersOfTenThousandLinesAndEightMetadataThreads)
{
    ExpectEveryLineAndItemOnceAndWhole(16, 10000, 8, 1000);
}
