// Helpers of the JUnit file tests: suites in a sandbox, the file's text with its run-specific
// values (workstation, operator) replaced by fixed words, and the file's case elements.
#pragma once

#include "suitelog/ReportExpectations.h"
#include "support/Sandbox.h"

#include <testreport/TestSuiteLog.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace junittest
{

inline ZkTimePoint At(long long seconds)
{
    return ZkTimePoint(std::chrono::seconds(seconds));
}

inline std::filesystem::path JUnitPath(const CTestSuiteLog& suite)
{
    return std::filesystem::path(suite.GetLogDirectoryName()) /
           (std::string(suite.GetLogFileName()) + ".xml");
}

// "2024-05-17 14-03-09" as the file writes it, "2024-05-17T14:03:09".
inline std::string IsoStamp(const CTestSuiteLog& suite)
{
    std::string stamp = suite.GetLogFileNameDateStamp();
    stamp[10] = 'T';
    stamp[13] = ':';
    stamp[16] = ':';
    return stamp;
}

// The file's text, the workstation as HOST and the operator as USER (both are the
// machine's; the report head tests check where they come from).
inline std::string RunNeutral(const std::string& text)
{
    static const std::regex host(" hostname=\"[^\"]+\"");
    static const std::regex user("<property name=\"OPERATOR\" value=\"[^\"]*\"/>");
    std::string out = std::regex_replace(text, host, " hostname=\"HOST\"",
                                         std::regex_constants::format_first_only);
    return std::regex_replace(out, user, "<property name=\"OPERATOR\" value=\"USER\"/>",
                              std::regex_constants::format_first_only);
}

// Every "    <testcase" element, whole, in order.
inline std::vector<std::string> CaseElements(const std::string& text)
{
    std::vector<std::string> cases;
    std::size_t at = 0;
    while ((at = text.find("    <testcase ", at)) != std::string::npos)
    {
        const std::size_t lineEnd = text.find('\n', at);
        std::size_t end = lineEnd + 1;
        if (text.compare(lineEnd - 2, 2, "/>") != 0)
            end = text.find("    </testcase>\n", at) + 16;
        cases.push_back(text.substr(at, end - at));
        at = end;
    }
    return cases;
}

// A closed record with its fragment head.
inline CTestLog& AddRecord(CTestSuiteLog& suite, const char* name, bool actual)
{
    suite.AddTestLog(name);
    CTestLog& record = *suite.CurrentTestLog();
    record.IsActualTest(actual);
    record.GenerateTempHeader();
    return record;
}

} // namespace junittest
