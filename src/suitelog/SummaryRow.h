// One row of the report's summary block.
#pragma once

#include <string>
#include <string_view>

namespace testreport
{

// "\t<DIV%s><STRONG>%s</STRONG>: %s<BR></DIV>\n" with the style, the label and the value,
// unescaped; a red row when `normal` is false. The value ends at its first zero byte.
std::string FormatSummaryRow(std::string_view label, std::string_view value, bool normal);

} // namespace testreport
