// A suite log's settings and records as the journal keeps them, and a suite log filled
// from a run on disk.
#include "recovery/SuiteLogAccess.h"

namespace testreport
{

namespace
{

// Converts between a suite log and the plain structures that the journal stores. SettingsOf and
// RecordStateOf read a log and its records through their getters. Recovered goes the other way,
// filling the private members of a new suite log from stored settings, after which AddRecord
// appends records in the order of the calls. SettingsOf leaves the workstation, date, time and
// operator alone, so settings that are to carry them also need NoteRunHead.
recovery::OptionalText TextOf(const char* text)
{
    if (!text)
        return std::nullopt;
    return std::string(text);
}

// Whole, as it may hold a zero.
recovery::OptionalText TextOf(const CSafeString& text)
{
    // Tested before the copy, because in a std::string a text without storage and an empty one
    // would look the same.
    if (!text.get())
        return std::nullopt;
    return std::string(std::string_view(text));
}

// An absent text becomes a default-constructed view, the counterpart of the nullopt that TextOf
// gives.
basic_sv_wrap<char> ViewOf(const recovery::OptionalText& text)
{
    return text ? basic_sv_wrap<char>(*text) : basic_sv_wrap<char>();
}

} // namespace

recovery::SuiteSettings SettingsOf(const CTestSuiteLog& suite)
{
    recovery::SuiteSettings s;
    s.logFileName = TextOf(suite.GetLogFileName());
    s.logFileNameStem = TextOf(suite.GetLogFileNameStem());
    s.dateStamp = TextOf(suite.GetLogFileNameDateStamp());
    s.applicationName = TextOf(suite.GetApplicationName());
    s.suiteName = TextOf(suite.GetSuiteName());
    s.osVersion = TextOf(suite.GetOSVersion());
    s.dutInfoExists = suite.DUTInfoExists();
    s.dutInfoTID = TextOf(suite.DUTInfoTID());
    s.dutInfoRoomNumber = TextOf(suite.DUTInfoRoomNumber());
    s.dutInfoTestBed = TextOf(suite.DUTInfoTestBed());
    s.dutInfoComments = TextOf(suite.DUTInfoComments());
    s.releaseBuild = suite.ReleaseBuild();
    s.hasTestsToRun = suite.HasTestsToRun();
    s.abortedByUser = suite.IsAbortedByUser();
    // Kept as a number that Recovered casts back, so renumbering the enumerators would change the
    // meaning of journals already written.
    s.phase = static_cast<std::uint32_t>(suite.TestSuitePhase());
    s.vifFileName = TextOf(suite.VifFileName());
    return s;
}

std::unique_ptr<CTestSuiteLog> SuiteLogAccess::Recovered(const recovery::SuiteSettings& s,
                                                         const std::string& logDirectory,
                                                         const std::string& tempDirectory)
{
    std::unique_ptr<CTestSuiteLog> suite(new CTestSuiteLog());
    // The members are set directly: a setter such as VifFileName would also announce a settings
    // change, which a finished run must not do.
    suite->m_LogDirectoryName.set(basic_sv_wrap<char>(logDirectory));
    suite->m_TempDirectoryName.set(basic_sv_wrap<char>(tempDirectory));
    suite->m_LogFileName.set(ViewOf(s.logFileName));
    suite->m_LogFileNameStem.set(ViewOf(s.logFileNameStem));
    suite->m_LogFileNameDateStamp.set(ViewOf(s.dateStamp));
    suite->m_SuiteName.set(ViewOf(s.suiteName));
    suite->m_OSVersion.set(ViewOf(s.osVersion));
    suite->m_DUTInfoExists = s.dutInfoExists;
    suite->m_ReleaseBuild = s.releaseBuild;
    suite->m_HasTestsToRun = s.hasTestsToRun;
    suite->m_DUTInfoTID.set(ViewOf(s.dutInfoTID));
    suite->m_DUTInfoRoomNumber.set(ViewOf(s.dutInfoRoomNumber));
    suite->m_DUTInfoTestBed.set(ViewOf(s.dutInfoTestBed));
    suite->m_DUTInfoComments.set(ViewOf(s.dutInfoComments));
    suite->m_ApplicationName.set(ViewOf(s.applicationName));
    suite->m_AbortedByUser = s.abortedByUser;
    suite->m_TestSuitePhase = static_cast<ETestSuitePhase>(s.phase);
    suite->m_VifFileName.set(ViewOf(s.vifFileName));
    // The run's head rows; one that its journal did not keep (an older writer's, or none)
    // is this process's, as before the rows were kept.
    CTestSuiteLog::RunHead run = CTestSuiteLog::CurrentRunHead();
    // Each row falls back by itself: with only runDate stored, the head has that date beside this
    // process's workstation, time and user. A stored empty text counts as present and is kept.
    run.workstation = s.workstation.value_or(run.workstation);
    run.date = s.runDate.value_or(run.date);
    run.time = s.runTime.value_or(run.time);
    run.user = s.operatorName.value_or(run.user);
    suite->m_RecoveredRun = std::make_unique<const CTestSuiteLog::RunHead>(std::move(run));
    return suite;
}

// Overwrites these four rows whatever they held and leaves the other settings as they are.
void SuiteLogAccess::NoteRunHead(recovery::SuiteSettings& settings)
{
    CTestSuiteLog::RunHead run = CTestSuiteLog::CurrentRunHead();
    settings.workstation = std::move(run.workstation);
    settings.runDate = std::move(run.date);
    settings.runTime = std::move(run.time);
    settings.operatorName = std::move(run.user);
}

// The vector holds its records by value, so growing it may move them: a pointer or reference to an
// earlier record must not be kept across this call.
void SuiteLogAccess::AddRecord(CTestSuiteLog& suite, CTestLog&& record)
{
    suite.m_Tests->push_back(std::move(record));
}

void SuiteLogAccess::MarkVerdictNotKnown(CTestLog& record) noexcept
{
    record.m_VerdictNotKnown = true;
}

recovery::RecordState RecordStateOf(const CTestLog& record, std::uint64_t position)
{
    recovery::RecordState state;
    state.position = position;
    // std::string must not be built from a null pointer, so a record without a name leaves
    // state.name unset.
    if (const char* name = record.TestName())
        state.name = std::string(name);
    state.status = record.TestStatus();
    state.aborts = record.AbortCount();
    state.failures = record.FailureCount();
    state.warnings = record.WarningCount();
    state.infos = record.InfoCount();
    state.unknowns = record.UnknownCount();
    // A bare count carries no unit or epoch, so whoever turns it back into a time must use the
    // same clock and tick period.
    state.startTicks = record.StartTime().time_since_epoch().count();
    state.stopTicks = record.StopTime().time_since_epoch().count();
    state.isActualTest = record.IsActualTest();
    state.abortedByUser = record.IsAbortedByUser();
    state.skipped = record.IsSkipped();
    state.skipReason = TextOf(record.SkipReason());
    state.elapsedMicroseconds = record.ElapsedTime().count();
    state.junitClassName = TextOf(record.JUnitClassName());
    state.junitCaseName = TextOf(record.JUnitCaseName());
    return state;
}

} // namespace testreport

// The containers exist from the start, as AddRecord and the destructor dereference m_Tests without
// a null test.
CTestSuiteLog::CTestSuiteLog()
    : m_Tests(std::make_unique<std::vector<CTestLog>>()),
      m_MetaTags(std::make_unique<std::vector<CSafeString>>()),
      m_MetaItems(std::make_unique<std::vector<CMetaItem>>())
{
}
