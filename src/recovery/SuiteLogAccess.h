// A suite log and the journal's view of it, both ways: what the journal keeps of a running
// suite and its records, read through their public faces, and the recovery's one door into
// a suite log's private members, filling one that stands for a run already on disk.
#pragma once

#include "recovery/JournalFormat.h"

#include <testreport/TestSuiteLog.h>

#include <cstdint>
#include <memory>
#include <string>

namespace testreport
{

struct SuiteLogAccess
{
    // A suite log with the settings and locations of a run on disk; nothing is created and
    // no journal is kept for it.
    static std::unique_ptr<CTestSuiteLog> Recovered(const recovery::SuiteSettings& settings,
                                                    const std::string& logDirectory,
                                                    const std::string& tempDirectory);
    static void AddRecord(CTestSuiteLog& suite, CTestLog&& record);
    // Notes in `settings` the head rows that name a run starting now in this process.
    static void NoteRunHead(recovery::SuiteSettings& settings);
    // A rebuilt record whose verdict the run's journal does not hold.
    static void MarkVerdictNotKnown(CTestLog& record) noexcept;
};

// The settings the journal keeps of a running suite.
recovery::SuiteSettings SettingsOf(const CTestSuiteLog& suite);

// The state the journal keeps of one record at position n (its fragment Test.n.html).
recovery::RecordState RecordStateOf(const CTestLog& record, std::uint64_t position);

} // namespace testreport
