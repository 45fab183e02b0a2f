// XML escaping: a table-driven scan that copies runs of plain bytes in one piece.
#include "junit/XmlEscape.h"

#include <array>
#include <cstdint>

namespace testreport::junit
{

namespace
{

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// Bytes that are copied as they are in each context: printable ASCII and DEL, but the
// characters that are escaped.
constexpr std::array<bool, 256> PlainBytes(XmlContext context)
{
    std::array<bool, 256> plain{};
    for (int c = 0x20; c <= 0x7F; ++c)
        plain[static_cast<std::size_t>(c)] = true;
    plain['&'] = false;
    plain['<'] = false;
    plain['>'] = false;
    if (context == XmlContext::Attribute)
        plain['"'] = false;
    else
        plain['\t'] = plain['\n'] = true;
    return plain;
}

constexpr std::array<bool, 256> kPlainText = PlainBytes(XmlContext::Text);
constexpr std::array<bool, 256> kPlainAttribute = PlainBytes(XmlContext::Attribute);

// The escape of one ASCII byte that is not plain in its context.
std::string_view AsciiEscape(unsigned char c)
{
    switch (c)
    {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return kReplacement; // a forbidden C0 control
    }
}

// The length of the sequence a lead byte opens, and the range its second byte must lie
// in (Unicode's table of well-formed UTF-8); 0 for a byte that opens none.
struct Lead
{
    std::size_t length;
    unsigned char low;
    unsigned char high;
};

Lead LeadOf(unsigned char c)
{
    if (c >= 0xC2 && c <= 0xDF)
        return {2, 0x80, 0xBF};
    if (c == 0xE0)
        return {3, 0xA0, 0xBF};
    if (c == 0xED)
        return {3, 0x80, 0x9F}; // no surrogates
    if (c >= 0xE1 && c <= 0xEF)
        return {3, 0x80, 0xBF};
    if (c == 0xF0)
        return {4, 0x90, 0xBF};
    if (c >= 0xF1 && c <= 0xF3)
        return {4, 0x80, 0xBF};
    if (c == 0xF4)
        return {4, 0x80, 0x8F}; // nothing above U+10FFFF
    return {0, 0, 0};
}

} // namespace

std::size_t AppendXmlEscaped(std::string& out, std::string_view text, XmlContext context, bool last)
{
    const std::array<bool, 256>& plain = context == XmlContext::Text ? kPlainText : kPlainAttribute;
    const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size)
    {
        const std::size_t runStart = i;
        while (i < size && plain[data[i]])
            ++i;
        if (i > runStart)
            out.append(text.data() + runStart, i - runStart);
        if (i == size)
            break;

        const unsigned char c = data[i];
        if (c < 0x80)
        {
            out.append(AsciiEscape(c));
            ++i;
            continue;
        }
        const Lead lead = LeadOf(c);
        if (lead.length == 0)
        {
            out.append(kReplacement);
            ++i;
            continue;
        }
        // Count the well-formed bytes of the sequence that are there.
        std::size_t valid = 1;
        while (valid < lead.length && i + valid < size)
        {
            const unsigned char next = data[i + valid];
            const bool ok =
                valid == 1 ? next >= lead.low && next <= lead.high : next >= 0x80 && next <= 0xBF;
            if (!ok)
                break;
            ++valid;
        }
        if (valid == lead.length)
        {
            // U+FFFE and U+FFFF are the two non-characters that XML 1.0 forbids.
            const bool forbidden = c == 0xEF && data[i + 1] == 0xBF && data[i + 2] >= 0xBE;
            if (forbidden)
                out.append(kReplacement);
            else
                out.append(text.data() + i, lead.length);
            i += lead.length;
            continue;
        }
        if (i + valid == size && !last)
            return size - i; // cut off by the end of the piece: wait for the rest
        out.append(kReplacement);
        i += valid;
    }
    return 0;
}

std::string XmlEscaped(std::string_view text, XmlContext context)
{
    std::string out;
    out.reserve(text.size());
    AppendXmlEscaped(out, text, context, true);
    return out;
}

} // namespace testreport::junit
