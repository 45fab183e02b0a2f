// The run journal's line format, shared by the writer in the running suite and the reader
// that rebuilds a dead run's report.
//
// One event per line, fields separated by tabs, the line ended by "\n". Texts are escaped
// so that a field never holds a tab or a line break: backslash, tab, LF, CR and NUL become a
// backslash followed by one of \ t n r 0; an absent text is the field backslash-hyphen,
// which escaping never makes. Numbers are plain decimal.
//
//   testreport-journal 1
//   suite  logFileName stem dateStamp application suiteName os dutExists tid room testBed
//          comments releaseBuild hasTestsToRun abortedByUser phase vifFileName
//   meta   index name content
//   record n name status aborts failures warnings infos unknowns startTicks stopTicks
//          isActualTest abortedByUser fragmentSize
//   open   n                 (a record opened again after its record line)
//   report metaCount
//   broken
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

inline constexpr std::string_view kJournalHeader = "testreport-journal 1\n";

// A text that may be absent, as the suite's text members may be.
using OptionalText = std::optional<std::string>;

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

    bool operator==(const SuiteSettings& other) const;
    bool operator!=(const SuiteSettings& other) const { return !(*this == other); }
};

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
    bool present = false; // the journal file exists
    bool broken = false;  // the writer marked it broken, or a line is damaged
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
