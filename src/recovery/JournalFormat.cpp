// Writing and reading the run journal's lines: the field tables of the suite and record
// lines, which the writer, the reader and the comparisons share, and the reader of a journal.
#include "recovery/JournalFormat.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <type_traits>
#include <variant>

namespace testreport::recovery
{

namespace
{

// Stands for an absent text, as distinct from an empty one, which is written as nothing at all.
// AppendEscaped doubles each backslash of a real text, so a text made of a backslash and a hyphen
// goes out with two backslashes and is never taken for this mark.
constexpr std::string_view kAbsent = "\\-";

// One named field of a line: its name on the line and the member that holds it.
template <class Line>
struct Field
{
    using Member = std::variant<OptionalText Line::*, bool Line::*, std::uint32_t Line::*,
                                std::uint64_t Line::*, std::int64_t Line::*>;

    // Written unescaped, so it must hold no tab and no "=": Fields cuts a line at tabs and
    // ParseNamed ends the name at the first "=".
    std::string_view name;
    // The variant's alternative carries the member's type, and std::visit picks the matching way
    // to write, parse or compare it. That lets a new field need no more than its row here.
    Member member;
    // Only SameFields looks at this; a field set to false is still written and parsed.
    bool compared = true; // part of the state that the comparison looks at
};

// The rows stand in version 1's positional order, which its reader relies on: a new field
// goes at the end.
constexpr Field<SuiteSettings> kSuiteFields[] = {
    {"logFileName", &SuiteSettings::logFileName},
    {"logFileNameStem", &SuiteSettings::logFileNameStem},
    {"dateStamp", &SuiteSettings::dateStamp},
    {"applicationName", &SuiteSettings::applicationName},
    {"suiteName", &SuiteSettings::suiteName},
    {"osVersion", &SuiteSettings::osVersion},
    {"dutInfoExists", &SuiteSettings::dutInfoExists},
    {"dutInfoTID", &SuiteSettings::dutInfoTID},
    {"dutInfoRoomNumber", &SuiteSettings::dutInfoRoomNumber},
    {"dutInfoTestBed", &SuiteSettings::dutInfoTestBed},
    {"dutInfoComments", &SuiteSettings::dutInfoComments},
    {"releaseBuild", &SuiteSettings::releaseBuild},
    {"hasTestsToRun", &SuiteSettings::hasTestsToRun},
    {"abortedByUser", &SuiteSettings::abortedByUser},
    {"phase", &SuiteSettings::phase},
    {"vifFileName", &SuiteSettings::vifFileName},
    {"workstation", &SuiteSettings::workstation},
    {"runDate", &SuiteSettings::runDate},
    {"runTime", &SuiteSettings::runTime},
    {"operator", &SuiteSettings::operatorName},
};
// Fixed by the old format, so it stays as it is when the table grows. These rows end with
// vifFileName; a version 1 line leaves the four after it at their defaults.
constexpr std::size_t kSuiteFieldsOfVersion1 = 16;

// The same rule of order holds here. The fragment size alone is left out of the comparison, so two
// states that differ in nothing else count as the same.
constexpr Field<RecordState> kRecordFields[] = {
    {"position", &RecordState::position},
    {"name", &RecordState::name},
    {"status", &RecordState::status},
    {"aborts", &RecordState::aborts},
    {"failures", &RecordState::failures},
    {"warnings", &RecordState::warnings},
    {"infos", &RecordState::infos},
    {"unknowns", &RecordState::unknowns},
    {"startTicks", &RecordState::startTicks},
    {"stopTicks", &RecordState::stopTicks},
    {"isActualTest", &RecordState::isActualTest},
    {"abortedByUser", &RecordState::abortedByUser},
    {"fragmentSize", &RecordState::fragmentSize, false},
    {"skipped", &RecordState::skipped},
    {"skipReason", &RecordState::skipReason},
    {"elapsedMicroseconds", &RecordState::elapsedMicroseconds},
    {"junitClassName", &RecordState::junitClassName},
    {"junitCaseName", &RecordState::junitCaseName},
};
// Ends with fragmentSize; a version 1 line says nothing of the fields from skipped on.
constexpr std::size_t kRecordFieldsOfVersion1 = 13;

// ParsePositional indexes the table up to these counts without a check of its own, so a table that
// became too short must fail the build.
static_assert(std::size(kSuiteFields) >= kSuiteFieldsOfVersion1);
static_assert(std::size(kRecordFields) >= kRecordFieldsOfVersion1);

// Tabs and line breaks separate fields and lines, so a text must never hold them raw: "a", tab,
// "b" becomes the four characters a\tb. An "=" needs no escape, because only the first one in a
// field counts. ParseText undoes this, so a new escape needs a case in both.
void AppendEscaped(std::string& line, const OptionalText& text)
{
    if (!text)
    {
        line += kAbsent;
        return;
    }
    for (const char c : *text)
    {
        switch (c)
        {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        case '\0':
            line += "\\0";
            break;
        default:
            line += c;
            break;
        }
    }
}

template <class Value>
void AppendValue(std::string& line, const Value& value)
{
    if constexpr (std::is_same_v<Value, OptionalText>)
        AppendEscaped(line, value);
    else if constexpr (std::is_same_v<Value, bool>)
        line += value ? '1' : '0';
    else
        line += std::to_string(value);
}

// Parsing fails by returning false; the caller then counts the line as damaged.
bool ParseText(std::string_view field, OptionalText& text)
{
    // Must come before the loop, which has no case for an escaped hyphen and would refuse the
    // field as damaged.
    if (field == kAbsent)
    {
        text.reset();
        return true;
    }
    std::string value;
    value.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] != '\\')
        {
            value += field[i];
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end escapes nothing, so the
        // field is damaged.
        if (++i == field.size())
            return false;
        switch (field[i])
        {
        case '\\':
            value += '\\';
            break;
        case 't':
            value += '\t';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case '0':
            value += '\0';
            break;
        default:
            return false;
        }
    }
    // Assigned only once the whole field is decoded, so a damaged field leaves the target as it
    // was.
    text = std::move(value);
    return true;
}

// Takes the whole field or fails: "12x" stops before its end, an empty field has no digits, and
// 4294967296 does not fit 32 bits. A failure like "12x" has already stored 12, so callers parse
// into a local object and drop it on failure.
template <typename Number>
bool ParseNumber(std::string_view field, Number& value)
{
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && !field.empty();
}

bool ParseFlag(std::string_view field, bool& value)
{
    if (field != "0" && field != "1")
        return false;
    value = field == "1";
    return true;
}

// The branches mirror those of AppendValue; a type that gets its own written form there needs its
// own parser here.
template <class Value>
bool ParseValue(std::string_view field, Value& value)
{
    if constexpr (std::is_same_v<Value, OptionalText>)
        return ParseText(field, value);
    else if constexpr (std::is_same_v<Value, bool>)
        return ParseFlag(field, value);
    else
        return ParseNumber(field, value);
}

template <class Line>
bool ParseMember(std::string_view text, const Field<Line>& field, Line& line)
{
    return std::visit([&](auto member) { return ParseValue(text, line.*member); }, field.member);
}

// "kind\tname=value\t…\n", every field of the table.
template <class Line, std::size_t N>
std::string NamedLine(std::string_view kind, const Field<Line> (&fields)[N], const Line& line)
{
    std::string text(kind);
    for (const Field<Line>& field : fields)
    {
        text += '\t';
        text += field.name;
        text += '=';
        std::visit([&](auto member) { AppendValue(text, line.*member); }, field.member);
    }
    // The line break goes last because ParseJournal takes a line as whole only when it finds one.
    text += '\n';
    return text;
}

// The named fields after the line's kind, in any order; a name the table does not hold is
// a later writer's and skipped, a field without "=" damages the line.
template <class Line, std::size_t N>
bool ParseNamed(const std::vector<std::string_view>& f, const Field<Line> (&fields)[N], Line& line)
{
    // Starts at 1 because the first field is the line's kind.
    for (std::size_t i = 1; i < f.size(); ++i)
    {
        // The first "=" ends the name, so "name=a=b" gives the value "a=b".
        const std::size_t equals = f[i].find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view name = f[i].substr(0, equals);
        const auto known =
            std::find_if(std::begin(fields), std::end(fields),
                         [&](const Field<Line>& field) { return field.name == name; });
        // A name that appears twice keeps its last value, and one that is not on the line leaves
        // its member as the caller set it up.
        if (known != std::end(fields) && !ParseMember(f[i].substr(equals + 1), *known, line))
            return false;
    }
    return true;
}

// Version 1: the first `count` fields of the table, exactly, by position.
template <class Line, std::size_t N>
bool ParsePositional(const std::vector<std::string_view>& f, const Field<Line> (&fields)[N],
                     std::size_t count, Line& line)
{
    if (f.size() != count + 1)
        return false;
    for (std::size_t i = 0; i < count; ++i)
    {
        if (!ParseMember(f[i + 1], fields[i], line))
            return false;
    }
    return true;
}

// Compares row by row, so a member without a row in the table has no say in the result. An absent
// text and an empty one differ.
template <class Line, std::size_t N>
bool SameFields(const Field<Line> (&fields)[N], const Line& a, const Line& b)
{
    for (const Field<Line>& field : fields)
    {
        if (field.compared &&
            !std::visit([&](auto member) { return a.*member == b.*member; }, field.member))
            return false;
    }
    return true;
}

void AppendText(std::string& line, const OptionalText& text)
{
    line += '\t';
    AppendEscaped(line, text);
}

void AppendNumber(std::string& line, std::int64_t value)
{
    line += '\t';
    line += std::to_string(value);
}

// Splits one line (without its "\n") into its fields.
std::vector<std::string_view> Fields(std::string_view line)
{
    // The views point into the line's own text, which must outlive them. There is at least one
    // field, even for an empty line, so the caller may take the first without a check.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

// The highest version that HeaderVersion accepts, and the one assumed for a journal without a
// usable header.
constexpr int kCurrentVersion = 2;

// The version a header line names, or 0 when it names none this reader knows.
int HeaderVersion(std::string_view line)
{
    constexpr std::string_view prefix = "testreport-journal ";
    int version = 0;
    if (line.substr(0, prefix.size()) != prefix ||
        !ParseNumber(line.substr(prefix.size()), version))
        return 0;
    // "testreport-journal 2" gives 2, while 0, 3 or a negative number gives 0, which the reader
    // treats as no header.
    return version >= 1 && version <= kCurrentVersion ? version : 0;
}

// Reads a journal line by line; every line is whole (its "\n" was written).
class JournalReader
{
public:
    // A first line that is no header is not lost: it falls through and is parsed as an entry. A
    // damaged line marks the journal broken but does not stop the reading, so the lines after it
    // still count.
    void Line(std::string_view line)
    {
        if (m_First)
        {
            m_First = false;
            if (const int version = HeaderVersion(line))
            {
                m_Version = version;
                return;
            }
            // Without its header the journal is read as this version writes it.
            m_Journal.broken = true;
        }
        if (!Parsed(line))
            m_Journal.broken = true;
    }

    // Call it once, after the last line, since it moves the contents out. The maps are ordered, so
    // records and reopened positions come out by ascending position, whatever the order of their
    // lines.
    JournalContents Finish()
    {
        for (auto& entry : m_ByPosition)
            m_Journal.records.push_back(std::move(entry.second));
        for (const auto& [position, open] : m_Reopened)
        {
            if (open)
                m_Journal.reopened.push_back(position);
        }
        return std::move(m_Journal);
    }

private:
    bool Parsed(std::string_view line)
    {
        const std::vector<std::string_view> fields = Fields(line);
        const std::string_view kind = fields.front();
        if (kind == "suite")
            return Suite(fields);
        if (kind == "meta")
            return Meta(fields);
        if (kind == "record")
            return Record(fields);
        if (kind == "open")
            return Open(fields);
        if (kind == "report")
            return Report(fields);
        // Counts as parsed, because the mark itself is a sound line; the flag is set here instead.
        if (kind == "broken" && fields.size() == 1)
        {
            m_Journal.broken = true;
            return true;
        }
        // The writer ends a damaged line before it marks the journal broken.
        return line.empty();
    }

    bool Suite(const std::vector<std::string_view>& fields)
    {
        // Parsed into a fresh object, so a damaged line leaves the settings of an earlier one in
        // place, and a good one replaces them as a whole.
        SuiteSettings settings;
        const bool parsed =
            m_Version == 1 ? ParsePositional(fields, kSuiteFields, kSuiteFieldsOfVersion1, settings)
                           : ParseNamed(fields, kSuiteFields, settings);
        if (parsed)
            m_Journal.settings = std::move(settings);
        return parsed;
    }

    bool Meta(const std::vector<std::string_view>& f)
    {
        MetaItem item;
        OptionalText name;
        OptionalText content;
        // Both texts must be present; an empty one will do, the absent mark will not.
        if (f.size() != 4 || !ParseNumber(f[1], item.index) || !ParseText(f[2], name) ||
            !ParseText(f[3], content) || !name || !content)
            return false;
        item.name = std::move(*name);
        item.content = std::move(*content);
        m_Journal.meta.push_back(std::move(item));
        return true;
    }

    bool Record(const std::vector<std::string_view>& fields)
    {
        RecordState record;
        const bool parsed =
            m_Version == 1 ? ParsePositional(fields, kRecordFields, kRecordFieldsOfVersion1, record)
                           : ParseNamed(fields, kRecordFields, record);
        if (!parsed || record.position == 0)
            return false;
        // A record line closes its position again. After "open 5", "record 5", "open 5", position
        // 5 is reported as reopened and still has its record.
        m_Reopened[record.position] = false;
        m_ByPosition[record.position] = std::move(record);
        return true;
    }

    bool Open(const std::vector<std::string_view>& f)
    {
        std::uint64_t position = 0;
        if (f.size() != 2 || !ParseNumber(f[1], position))
            return false;
        m_Reopened[position] = true;
        return true;
    }

    bool Report(const std::vector<std::string_view>& f)
    {
        std::uint64_t metaCount = 0;
        if (f.size() != 2 || !ParseNumber(f[1], metaCount))
            return false;
        m_Journal.reportStarted = true;
        m_Journal.lastReportMetaCount = metaCount;
        // Counts the meta lines read so far, so items from this index on came after the report
        // line. A later report line overwrites all three values.
        m_Journal.metaBeforeLastReport = m_Journal.meta.size();
        return true;
    }

    JournalContents m_Journal;
    bool m_First = true;
    int m_Version = kCurrentVersion;
    // A later record line for the same position replaces the earlier one.
    std::map<std::uint64_t, RecordState> m_ByPosition;
    std::map<std::uint64_t, bool> m_Reopened; // true: opened again after its last record line
};

} // namespace

// Takes over just the four fields that version 1 lines lack and leaves the rest alone.
void SuiteSettings::KeepRunHead(const SuiteSettings& started)
{
    workstation = started.workstation;
    runDate = started.runDate;
    runTime = started.runTime;
    operatorName = started.operatorName;
}

bool SuiteSettings::operator==(const SuiteSettings& other) const
{
    return SameFields(kSuiteFields, *this, other);
}

bool RecordState::SameAs(const RecordState& other) const
{
    return SameFields(kRecordFields, *this, other);
}

std::string SuiteLine(const SuiteSettings& settings)
{
    return NamedLine("suite", kSuiteFields, settings);
}

// Meta, report and open lines have no field names, so their order and number are fixed: the reader
// refuses a line with one field more or less, in either version.
std::string MetaLine(const MetaItem& item)
{
    std::string line = "meta";
    AppendNumber(line, static_cast<std::int64_t>(item.index));
    AppendText(line, item.name);
    AppendText(line, item.content);
    line += '\n';
    return line;
}

std::string RecordLine(const RecordState& record)
{
    return NamedLine("record", kRecordFields, record);
}

std::string ReportLine(std::uint64_t metaCount)
{
    std::string line = "report";
    AppendNumber(line, static_cast<std::int64_t>(metaCount));
    line += '\n';
    return line;
}

std::string OpenLine(std::uint64_t position)
{
    std::string line = "open";
    AppendNumber(line, static_cast<std::int64_t>(position));
    line += '\n';
    return line;
}

// An empty text gives a journal that is present, neither truncated nor broken, and has no entries.
JournalContents ParseJournal(std::string_view text)
{
    JournalReader reader;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            break; // torn: the writer died inside this line
        reader.Line(text.substr(start, end - start));
        start = end + 1;
    }
    JournalContents journal = reader.Finish();
    journal.present = true;
    // On a torn line the loop leaves start at that line's beginning, short of the end; after a
    // final line break start equals the size.
    journal.truncated = start < text.size();
    return journal;
}

} // namespace testreport::recovery
