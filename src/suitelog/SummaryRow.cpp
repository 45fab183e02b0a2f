// Summary rows, formatted through FormatToBuffer.
#include "suitelog/SummaryRow.h"

#include "suitelog/FormatToBuffer.h"

namespace testreport
{

std::string FormatSummaryRow(std::string_view label, std::string_view value, bool normal)
{
    const char* style = normal ? "" : " style='color:#FF0000'";
    // A string_view need not end in a zero byte, but %s reads up to one, so both texts are copied
    // into strings that live until the row is formatted.
    const std::string labelText(label);
    const std::string valueText(value);
    CSimpleBuffer row;
    FormatToBuffer(row, "\t<DIV%s><STRONG>%s</STRONG>: %s<BR></DIV>\n", style, labelText.c_str(),
                   valueText.c_str());
    return BufferText(row);
}

} // namespace testreport
