// The run journal's line format, shared by the writer in the running suite and the reader
// that rebuilds a dead run's report.
//
// One event per line, fields separated by tabs, the line ended by "\n". Texts are escaped
// so that a field never holds a tab or a line break: backslash, tab, LF, CR and NUL become a
// backslash followed by one of \ t n r 0; an absent text is backslash-hyphen, which
// escaping never makes. Numbers are plain decimal, flags 0 or 1.
//
//   testreport-journal 2
//   suite  logFileName=T logFileNameStem=T dateStamp=T applicationName=T suiteName=T
//          osVersion=T dutInfoExists=F dutInfoTID=T dutInfoRoomNumber=T dutInfoTestBed=T
//          dutInfoComments=T releaseBuild=F hasTestsToRun=F abortedByUser=F phase=N
//          vifFileName=T workstation=T runDate=T runTime=T operator=T
//   meta   index name content
//   record position=N name=T status=N aborts=N failures=N warnings=N infos=N unknowns=N
//          startTicks=N stopTicks=N isActualTest=F abortedByUser=F fragmentSize=N
//          skipped=F skipReason=T elapsedMicroseconds=N junitClassName=T junitCaseName=T
//   open   n                 (a record opened again after its record line)
//   report metaCount
//   broken
//
// The suite and record lines name their fields (name=value, split at the first "="), so a
// field can be added without a new version: a reader takes the fields it knows in any order,
// gives one that is missing its default and skips one it does not know. The other lines are
// positional. Version 1 wrote the suite and record fields without names, in the order above;
// it is still read.
//
// A reader takes the last "suite" line and, for each record, its last "record" line; a line
// without its "\n" (the writer died inside the write) is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testreport::recovery
{

inline constexpr std::string_view kJournalHeader = "testreport-journal 2\n";

// A text that may be absent, as the suite's text members may be.
using OptionalText = std::optional<std::string>;

// Each member is a field of the "suite" line, named in the field table of JournalFormat.cpp:
// a new member needs its row there and nothing else of the format. Its initialiser is what
// a line without the field gives.
struct SuiteSettings
{
    OptionalText logFileName;
    OptionalText logFileNameStem;
    OptionalText dateStamp;
    OptionalText applicationName;
    OptionalText suiteName;
    OptionalText osVersion;
    bool dutInfoExists = false;
    OptionalText dutInfoTID;
    OptionalText dutInfoRoomNumber;
    OptionalText dutInfoTestBed;
    OptionalText dutInfoComments;
    bool releaseBuild = true;
    bool hasTestsToRun = false;
    bool abortedByUser = false;
    std::uint32_t phase = 0;
    OptionalText vifFileName;
    // The report head's rows that name the run, as the run's process showed them when it
    // started: a recovered report shows these, not the recovering process's. Absent in a
    // journal of an older writer.
    OptionalText workstation;
    OptionalText runDate;
    OptionalText runTime;
    OptionalText operatorName;

    // Takes the run's head rows from `started`: they are noted once, when the run starts,
    // and every later suite line repeats them.
    void KeepRunHead(const SuiteSettings& started);

    bool operator==(const SuiteSettings& other) const;
    bool operator!=(const SuiteSettings& other) const { return !(*this == other); }
};

// Each member is a field of the "record" line, as SuiteSettings' are of the "suite" line.
struct RecordState
{
    std::uint64_t position = 0; // n of Test.n.html, from 1
    OptionalText name;
    std::uint32_t status = 0;
    std::uint32_t aborts = 0;
    std::uint32_t failures = 0;
    std::uint32_t warnings = 0;
    std::uint32_t infos = 0;
    std::uint32_t unknowns = 0;
    std::int64_t startTicks = 0; // the record's times, in 100-nanosecond ticks
    std::int64_t stopTicks = 0;
    bool isActualTest = false;
    bool abortedByUser = false;
    std::int64_t fragmentSize = -1; // -1: not known
    bool skipped = false;
    OptionalText skipReason;
    // What the record's ElapsedTime gave when the line was written; -1 in a journal of an
    // older writer, which did not keep it.
    std::int64_t elapsedMicroseconds = -1;
    OptionalText junitClassName;
    OptionalText junitCaseName;

    // Equal in everything the application controls; the fragment size is not compared.
    bool SameAs(const RecordState& other) const;
};

struct MetaItem
{
    std::uint64_t index = 0; // position in the suite's metadata list, from 0
    std::string name;
    std::string content;
};

std::string SuiteLine(const SuiteSettings& settings);
std::string MetaLine(const MetaItem& item);
std::string RecordLine(const RecordState& record);
std::string ReportLine(std::uint64_t metaCount);
std::string OpenLine(std::uint64_t position);
inline constexpr std::string_view kBrokenLine = "broken\n";

// Everything a journal says, read top to bottom.
struct JournalContents
{
    bool present = false;   // the journal file exists
    bool broken = false;    // the writer marked it broken, or a line is damaged
    bool truncated = false; // its last line lacks its "\n"
    std::optional<SuiteSettings> settings;
    std::vector<MetaItem> meta;          // in the order of their lines
    std::vector<RecordState> records;    // the last line of each record, by position order
    std::vector<std::uint64_t> reopened; // records opened again after their last line
    bool reportStarted = false;          // a report line stands in the journal
    std::uint64_t lastReportMetaCount = 0;
    std::size_t metaBeforeLastReport = 0; // how many of `meta` precede the last report line
};

// Reads the journal's text; a last line without "\n" is left out.
JournalContents ParseJournal(std::string_view text);

} // namespace testreport::recovery
