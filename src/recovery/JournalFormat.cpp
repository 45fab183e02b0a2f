// Writing and reading the run journal's lines.
#include "recovery/JournalFormat.h"

#include <charconv>
#include <map>

namespace testreport::recovery
{

namespace
{

constexpr std::string_view kAbsent = "\\-";

void AppendText(std::string& line, const OptionalText& text)
{
    line += '\t';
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

void AppendNumber(std::string& line, std::int64_t value)
{
    line += '\t';
    line += std::to_string(value);
}

void AppendFlag(std::string& line, bool value)
{
    line += value ? "\t1" : "\t0";
}

// Splits one line (without its "\n") into its fields.
std::vector<std::string_view> Fields(std::string_view line)
{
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

// Parsing fails by returning false; the caller then counts the line as damaged.
bool ParseText(std::string_view field, OptionalText& text)
{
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
    text = std::move(value);
    return true;
}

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

bool ParseSuite(const std::vector<std::string_view>& f, SuiteSettings& s)
{
    return f.size() == 17 && ParseText(f[1], s.logFileName) && ParseText(f[2], s.logFileNameStem) &&
           ParseText(f[3], s.dateStamp) && ParseText(f[4], s.applicationName) &&
           ParseText(f[5], s.suiteName) && ParseText(f[6], s.osVersion) &&
           ParseFlag(f[7], s.dutInfoExists) && ParseText(f[8], s.dutInfoTID) &&
           ParseText(f[9], s.dutInfoRoomNumber) && ParseText(f[10], s.dutInfoTestBed) &&
           ParseText(f[11], s.dutInfoComments) && ParseFlag(f[12], s.releaseBuild) &&
           ParseFlag(f[13], s.hasTestsToRun) && ParseFlag(f[14], s.abortedByUser) &&
           ParseNumber(f[15], s.phase) && ParseText(f[16], s.vifFileName);
}

bool ParseMeta(const std::vector<std::string_view>& f, MetaItem& item)
{
    OptionalText name;
    OptionalText content;
    if (f.size() != 4 || !ParseNumber(f[1], item.index) || !ParseText(f[2], name) ||
        !ParseText(f[3], content) || !name || !content)
        return false;
    item.name = std::move(*name);
    item.content = std::move(*content);
    return true;
}

bool ParseRecord(const std::vector<std::string_view>& f, RecordState& r)
{
    return f.size() == 14 && ParseNumber(f[1], r.position) && r.position > 0 &&
           ParseText(f[2], r.name) && ParseNumber(f[3], r.status) && ParseNumber(f[4], r.aborts) &&
           ParseNumber(f[5], r.failures) && ParseNumber(f[6], r.warnings) &&
           ParseNumber(f[7], r.infos) && ParseNumber(f[8], r.unknowns) &&
           ParseNumber(f[9], r.startTicks) && ParseNumber(f[10], r.stopTicks) &&
           ParseFlag(f[11], r.isActualTest) && ParseFlag(f[12], r.abortedByUser) &&
           ParseNumber(f[13], r.fragmentSize);
}

} // namespace

bool SuiteSettings::operator==(const SuiteSettings& o) const
{
    return logFileName == o.logFileName && logFileNameStem == o.logFileNameStem &&
           dateStamp == o.dateStamp && applicationName == o.applicationName &&
           suiteName == o.suiteName && osVersion == o.osVersion &&
           dutInfoExists == o.dutInfoExists && dutInfoTID == o.dutInfoTID &&
           dutInfoRoomNumber == o.dutInfoRoomNumber && dutInfoTestBed == o.dutInfoTestBed &&
           dutInfoComments == o.dutInfoComments && releaseBuild == o.releaseBuild &&
           hasTestsToRun == o.hasTestsToRun && abortedByUser == o.abortedByUser &&
           phase == o.phase && vifFileName == o.vifFileName;
}

bool RecordState::SameAs(const RecordState& o) const
{
    return position == o.position && name == o.name && status == o.status && aborts == o.aborts &&
           failures == o.failures && warnings == o.warnings && infos == o.infos &&
           unknowns == o.unknowns && startTicks == o.startTicks && stopTicks == o.stopTicks &&
           isActualTest == o.isActualTest && abortedByUser == o.abortedByUser;
}

std::string SuiteLine(const SuiteSettings& s)
{
    std::string line = "suite";
    AppendText(line, s.logFileName);
    AppendText(line, s.logFileNameStem);
    AppendText(line, s.dateStamp);
    AppendText(line, s.applicationName);
    AppendText(line, s.suiteName);
    AppendText(line, s.osVersion);
    AppendFlag(line, s.dutInfoExists);
    AppendText(line, s.dutInfoTID);
    AppendText(line, s.dutInfoRoomNumber);
    AppendText(line, s.dutInfoTestBed);
    AppendText(line, s.dutInfoComments);
    AppendFlag(line, s.releaseBuild);
    AppendFlag(line, s.hasTestsToRun);
    AppendFlag(line, s.abortedByUser);
    AppendNumber(line, s.phase);
    AppendText(line, s.vifFileName);
    line += '\n';
    return line;
}

std::string MetaLine(const MetaItem& item)
{
    std::string line = "meta";
    AppendNumber(line, static_cast<std::int64_t>(item.index));
    AppendText(line, item.name);
    AppendText(line, item.content);
    line += '\n';
    return line;
}

std::string RecordLine(const RecordState& r)
{
    std::string line = "record";
    AppendNumber(line, static_cast<std::int64_t>(r.position));
    AppendText(line, r.name);
    AppendNumber(line, r.status);
    AppendNumber(line, r.aborts);
    AppendNumber(line, r.failures);
    AppendNumber(line, r.warnings);
    AppendNumber(line, r.infos);
    AppendNumber(line, r.unknowns);
    AppendNumber(line, r.startTicks);
    AppendNumber(line, r.stopTicks);
    AppendFlag(line, r.isActualTest);
    AppendFlag(line, r.abortedByUser);
    AppendNumber(line, r.fragmentSize);
    line += '\n';
    return line;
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

JournalContents ParseJournal(std::string_view text)
{
    JournalContents journal;
    journal.present = true;
    std::map<std::uint64_t, RecordState> byPosition;
    std::map<std::uint64_t, bool> reopened;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            break; // torn: the writer died inside this line
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (first)
        {
            first = false;
            if (std::string(line) + '\n' == kJournalHeader)
                continue;
            journal.broken = true;
        }
        const std::vector<std::string_view> fields = Fields(line);
        const std::string_view kind = fields.front();
        bool parsed = false;
        if (kind == "suite")
        {
            SuiteSettings settings;
            if ((parsed = ParseSuite(fields, settings)))
                journal.settings = std::move(settings);
        }
        else if (kind == "meta")
        {
            MetaItem item;
            if ((parsed = ParseMeta(fields, item)))
                journal.meta.push_back(std::move(item));
        }
        else if (kind == "record")
        {
            RecordState record;
            if ((parsed = ParseRecord(fields, record)))
            {
                reopened[record.position] = false;
                byPosition[record.position] = std::move(record);
            }
        }
        else if (kind == "open")
        {
            std::uint64_t position = 0;
            if ((parsed = fields.size() == 2 && ParseNumber(fields[1], position)))
                reopened[position] = true;
        }
        else if (kind == "report")
        {
            std::uint64_t metaCount = 0;
            if ((parsed = fields.size() == 2 && ParseNumber(fields[1], metaCount)))
            {
                journal.reportStarted = true;
                journal.lastReportMetaCount = metaCount;
                journal.metaBeforeLastReport = journal.meta.size();
            }
        }
        else if (kind == "broken" && fields.size() == 1)
        {
            parsed = true;
            journal.broken = true;
        }
        else if (line.empty())
        {
            parsed = true; // the writer ends a damaged line before it marks the journal broken
        }
        if (!parsed)
            journal.broken = true;
    }
    for (auto& entry : byPosition)
        journal.records.push_back(std::move(entry.second));
    for (const auto& [position, open] : reopened)
    {
        if (open)
            journal.reopened.push_back(position);
    }
    return journal;
}

} // namespace testreport::recovery
