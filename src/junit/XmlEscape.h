// XML escaping for the JUnit file: the one function through which every text of the file goes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace testreport::junit
{

enum class XmlContext
{
    Text,      // element content
    Attribute, // a value between double quotes
};

// Escaping policy. The file must parse in every consumer (xmllint, lxml, xml2js, xml-js), so
// what it holds is plain XML 1.0 in UTF-8, without CDATA sections:
// - "&", "<" and ">" become "&amp;", "&lt;" and "&gt;" everywhere (">" too, so "]]>" never
//   stands in text).
// - In attributes the double quote becomes "&quot;", and tab, LF and CR become "&#9;",
//   "&#10;" and "&#13;", which attribute normalisation would otherwise turn into blanks. The
//   apostrophe stays: values stand in double quotes.
// - In text CR becomes "&#13;", which parsers would otherwise read back as LF; tab and LF stay.
// - What XML 1.0 forbids (the C0 controls but tab, LF and CR, U+FFFE, U+FFFF) and every byte
//   that is not part of well-formed UTF-8 (stray continuation bytes, overlong forms,
//   surrogates, values above U+10FFFF, a cut-off sequence) become U+FFFD, one per maximal
//   ill-formed part. Never a character reference: "&#1;" is as fatal as the raw byte.
// - Everything else, DEL and the C1 controls included, is copied unchanged.
//
// Streaming: a UTF-8 sequence that the end of `text` cuts off is not consumed unless `last`
// is set; the number of such bytes (at most 3) is handed back, and the caller passes them
// again in front of its next piece. With `last` set it is 0. Linear in the input; the
// output grows by at most 6 bytes per input byte.
//
// Writes to `out`, which must have room for EscapedRoom(text.size()) bytes, and returns the
// end of what it wrote; `left` receives the number of bytes not consumed.
char* EscapeXml(char* out, std::string_view text, XmlContext context, bool last, std::size_t& left);

// Room that EscapeXml may write into: 6 bytes per input byte and a few for its stores.
constexpr std::size_t EscapedRoom(std::size_t size)
{
    return 6 * size + 8;
}

// The same, appended to a string; returns the number of bytes not consumed.
std::size_t AppendXmlEscaped(std::string& out, std::string_view text, XmlContext context,
                             bool last = true);

// The text escaped whole (`last` set).
std::string XmlEscaped(std::string_view text, XmlContext context);

} // namespace testreport::junit
