// Cutting a report into sections.
#include "ReportSections.h"

#include <regex>

namespace killtest
{

// Cuts at each '\n', drops a '\r' before it, and keeps the line only if something remains. A last
// piece without a line end still counts: "a\r\n\r\nb" gives "a" and "b".
std::vector<std::string> NonEmptyLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Splits the text into lines, empty ones included, then walks them with one index: to the output
// block, through header and details pairs, to the tail. A section cut short ends the walk and is
// not added, so the sections found before it can still be compared.
ParsedReport ParseReport(const std::string& bytes)
{
    ParsedReport report;
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        report.lines.push_back(line);
        start = end + 1;
    }
    const std::vector<std::string>& lines = report.lines;
    std::size_t i = 0;
    while (i < lines.size() && lines[i] != "<DIV id='suite-output'>")
        ++i;
    // Steps past the opening line. If it was not found, i becomes lines.size() + 1, which makes
    // wellFormed false and skips the loop below.
    ++i;
    report.wellFormed = i <= lines.size();
    while (i < lines.size() && lines[i].rfind("<DIV id='test-header'>", 0) == 0)
    {
        Section section;
        section.header = lines[i++];
        if (i >= lines.size() || lines[i] != "<DIV class='test-details'>")
        {
            report.wellFormed = false;
            break;
        }
        ++i;
        while (i < lines.size() && lines[i] != "</DIV>")
            section.details.push_back(lines[i++]);
        if (i >= lines.size())
        {
            report.wellFormed = false;
            break;
        }
        ++i;
        report.sections.push_back(std::move(section));
    }
    // Exactly two lines may follow the last section. A final '\n' adds no empty line to the list,
    // so the last byte is checked separately to tell a finished last line from one cut just before
    // its line end.
    report.endsWithTail = report.wellFormed && i + 2 == lines.size() && lines[i] == "</DIV>" &&
                          lines[i + 1] == "</BODY></HTML>" && bytes.size() >= 1 &&
                          bytes.back() == '\n';
    return report;
}

std::string WithoutLink(const std::string& header)
{
    // Keeps the link's text and one closing tag: "<A href='#anchor_12'>Name</A></A>" becomes
    // "Name</A>".
    static const std::regex link("<A href='#anchor_[0-9]+'>(.*)</A></A>");
    return std::regex_replace(header, link, "$1</A>");
}

std::string RowValue(const ParsedReport& report, const std::string& label)
{
    const std::string opening = "\t<DIV><STRONG>" + label + "</STRONG>: ";
    const std::string closing = "<BR></DIV>";
    for (const std::string& line : report.lines)
    {
        // The length check keeps the subtraction below from wrapping around on a line shorter than
        // both parts.
        if (line.rfind(opening, 0) == 0 && line.size() >= opening.size() + closing.size())
            return line.substr(opening.size(), line.size() - opening.size() - closing.size());
    }
    return {};
}

std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
    {
        // Each source character is looked at once, so the '&' of an added entity is not escaped
        // again: "<&" gives "&lt;&amp;".
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

} // namespace killtest
