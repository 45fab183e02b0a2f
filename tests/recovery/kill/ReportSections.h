// A report cut into its sections, as the kill test compares them.
#pragma once

#include <string>
#include <vector>

namespace killtest
{

struct Section
{
    std::string header;               // the test header line
    std::vector<std::string> details; // the lines inside the details block
};

struct ParsedReport
{
    std::vector<std::string> lines; // every line, without line ends
    std::vector<Section> sections;
    bool endsWithTail = false;
    bool wellFormed = false; // every section opens and closes its details block
};

ParsedReport ParseReport(const std::string& bytes);

// The header without its link to the next failed test (which depends on the tests after it).
std::string WithoutLink(const std::string& header);

// The value of a summary row, or the empty text.
std::string RowValue(const ParsedReport& report, const std::string& label);

// The non-empty lines of a piece of fragment, without line ends.
std::vector<std::string> NonEmptyLines(const std::string& bytes);

// HtmlEscape as the report applies it to test names and message texts.
std::string Escaped(const std::string& text);

} // namespace killtest
