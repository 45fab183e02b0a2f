// Reaches the private members of CTestSuiteLog that the suite tests look at.
#pragma once

#include <testreport/TestSuiteLog.h>

#include <cstddef>
#include <string>

// Forwards calls from the tests to private members of CTestSuiteLog and holds no state of its own.
// This compiles because CTestSuiteLog grants access to the struct under this name and scope, so
// renaming it or moving it into a namespace would end that access.
struct TestSuiteLogInspector
{
    static std::string ReportHead(const CTestSuiteLog& suite) { return suite.ReportHead(); }
    static std::string ReportTail() { return CTestSuiteLog::ReportTail(); }
    static std::string GetMetaTags(const CTestSuiteLog& suite) { return suite.GetMetaTags(); }
    static std::string DisplayMetaTags(const CTestSuiteLog& suite, bool show)
    {
        return suite.DisplayMetaTags(show);
    }
    static const char* GetAnchorForNextFailure(const CTestSuiteLog& suite, std::size_t first,
                                               std::size_t end)
    {
        return suite.GetAnchorForNextFailure(first, end);
    }
    static void SetTestsThatPointToOtherTests(CTestSuiteLog& suite)
    {
        suite.SetTestsThatPointToOtherTests();
    }
    static bool is_failed(const CTestLog& test) { return CTestSuiteLog::is_failed(test); }
    static bool is_test(const CTestLog& test) { return CTestSuiteLog::is_test(test); }

    static std::size_t RecordCount(const CTestSuiteLog& suite) { return suite.m_Tests->size(); }
    // Valid until the next AddTestLog, like CurrentTestLog.
    static CTestLog& Record(CTestSuiteLog& suite, std::size_t index)
    {
        // The index counts from zero, and at() throws std::out_of_range for one past the records.
        return suite.m_Tests->at(index);
    }
    // Null while no name is set, so callers have to rule that out before they build a string from
    // it.
    static const char* SuiteName(const CTestSuiteLog& suite) { return suite.m_SuiteName.get(); }
    static const char* OSVersion(const CTestSuiteLog& suite) { return suite.m_OSVersion.get(); }
    static const char* TempDirectoryName(const CTestSuiteLog& suite)
    {
        return suite.m_TempDirectoryName.get();
    }
};
