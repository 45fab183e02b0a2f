// The recovery's one door into a suite log's private members: reading what the journal keeps
// and filling a suite log that stands for a run already on disk.
#pragma once

#include "recovery/JournalFormat.h"

#include <testreport/TestSuiteLog.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace testreport
{

struct SuiteLogAccess
{
    static recovery::SuiteSettings Settings(const CTestSuiteLog& suite);
    static std::string_view TempDirectory(const CTestSuiteLog& suite);
    static std::size_t MetaCount(const CTestSuiteLog& suite);
    static const std::vector<CTestLog>& Tests(const CTestSuiteLog& suite);

    // A suite log with the settings and locations of a run on disk; nothing is created and
    // no journal is kept for it.
    static std::unique_ptr<CTestSuiteLog> Recovered(const recovery::SuiteSettings& settings,
                                                    const std::string& logDirectory,
                                                    const std::string& tempDirectory);
    static void AddRecord(CTestSuiteLog& suite, CTestLog&& record);
};

// The state the journal keeps of one record at position n (its fragment Test.n.html).
recovery::RecordState RecordStateOf(const CTestLog& record, std::uint64_t position);

} // namespace testreport
