// HtmlEscape: the library's one escaping function.
#pragma once

#include <string>
#include <string_view>

namespace testreport
{

// Escaping policy: "&", "<", ">" and the double quote become "&amp;", "&lt;", "&gt;" and
// "&quot;", in one left-to-right pass, so an entity already present is escaped again.
// Nothing else changes: the apostrophe, line breaks, control characters and bytes above
// 127 pass through. Used for message contents, test names in report headers and metadata
// names; styles, anchors, class names and metadata contents are written unescaped.
std::string HtmlEscape(std::string_view text);

// The same, appended to `out` (the message writer reuses one buffer).
void AppendHtmlEscaped(std::string& out, std::string_view text);

// The same for a zero-terminated text, which is measured and searched in one pass.
void AppendHtmlEscapedUntilZero(std::string& out, const char* text);

// Apostrophes become "&#39;", for texts placed inside apostrophe-delimited attributes
// that are otherwise written verbatim.
void AppendWithEscapedApostrophes(std::string& out, std::string_view text);

} // namespace testreport
