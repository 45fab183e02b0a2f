// XML escaping: a table-driven scan that copies plain bytes eight at a time and reads the
// rest through baseutil's UTF-8 decoder.
#include "junit/XmlEscape.h"

#include <baseutil/Utf8.h>

#include <array>
#include <cstdint>
#include <cstring>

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

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

std::uint64_t LoadWord(const unsigned char* data)
{
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    return word;
}

// The high bit of each byte of the word that is zero (exact for the question whether there
// is one; the classic bit trick).
constexpr std::uint64_t ZeroBytes(std::uint64_t word)
{
    return (word - kOnes) & ~word & kHighs;
}

// Conservative: true when a byte of the word is below 0x20, at or above 0x80, or one of the
// characters that are escaped in the context. False means all eight bytes are plain. One
// test of all the conditions, without a branch for each.
template <XmlContext context>
bool MayNeedEscaping(std::uint64_t word)
{
    const std::uint64_t high = word & kHighs;
    const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighs; // exact once no high bit
    const std::uint64_t ampersand = ZeroBytes(word ^ (kOnes * '&'));
    // "<" (0x3C) and ">" (0x3E) differ in one bit, and no other byte has 0x3E with that bit set.
    const std::uint64_t angle = ZeroBytes((word | (kOnes * 0x02)) ^ (kOnes * '>'));
    std::uint64_t any = high | control | ampersand | angle;
    if constexpr (context == XmlContext::Attribute)
        any |= ZeroBytes(word ^ (kOnes * '"'));
    return any != 0;
}

// An escape padded to eight bytes, so that it is stored with one fixed-size copy.
struct Escape
{
    char text[8];
    std::size_t length;
};

constexpr Escape MakeEscape(std::string_view text)
{
    Escape escape{{}, text.size()};
    for (std::size_t i = 0; i < text.size(); ++i)
        escape.text[i] = text[i];
    return escape;
}

// The escape of each ASCII byte that is not plain in a context; the C0 controls that XML
// forbids become U+FFFD.
constexpr std::array<Escape, 128> AsciiEscapes(XmlContext context)
{
    std::array<Escape, 128> escapes{};
    for (std::size_t c = 0; c < 0x20; ++c)
        escapes[c] = MakeEscape(kReplacement);
    escapes['&'] = MakeEscape("&amp;");
    escapes['<'] = MakeEscape("&lt;");
    escapes['>'] = MakeEscape("&gt;");
    escapes['\r'] = MakeEscape("&#13;");
    if (context == XmlContext::Attribute)
    {
        escapes['"'] = MakeEscape("&quot;");
        escapes['\t'] = MakeEscape("&#9;");
        escapes['\n'] = MakeEscape("&#10;");
    }
    return escapes;
}

constexpr std::array<Escape, 128> kTextEscapes = AsciiEscapes(XmlContext::Text);
constexpr std::array<Escape, 128> kAttributeEscapes = AsciiEscapes(XmlContext::Attribute);
constexpr Escape kReplacementEscape = MakeEscape(kReplacement);

char* Put(char* out, const Escape& escape)
{
    std::memcpy(out, escape.text, sizeof escape.text);
    return out + escape.length;
}

// Copies the bytes from data[i] on that are plain in the context, eight at a time while
// none of them can need escaping, then byte by byte; returns the position of the first byte
// that is not plain, or `size`.
template <XmlContext context>
std::size_t CopyPlain(char*& out, const unsigned char* data, std::size_t i, std::size_t size)
{
    const std::array<bool, 256>& plain = context == XmlContext::Text ? kPlainText : kPlainAttribute;
    while (i + 8 <= size)
    {
        const std::uint64_t word = LoadWord(data + i);
        if (MayNeedEscaping<context>(word))
            break;
        std::memcpy(out, &word, sizeof word);
        out += 8;
        i += 8;
    }
    while (i < size && plain[data[i]])
        *out++ = static_cast<char>(data[i++]);
    return i;
}

// Writes a decoded part that is not ASCII: a character that XML 1.0 allows as its bytes
// stand, anything else (an ill-formed or cut-off part, U+FFFE, U+FFFF) as U+FFFD.
char* PutNonAscii(char* out, const unsigned char* bytes, const baseutil::Utf8Char& decoded)
{
    const bool allowed = decoded.form == baseutil::Utf8Form::Valid && decoded.code != 0xFFFE &&
                         decoded.code != 0xFFFF;
    if (!allowed)
        return Put(out, kReplacementEscape);
    for (std::size_t k = 0; k < decoded.length; ++k)
        *out++ = static_cast<char>(bytes[k]);
    return out;
}

template <XmlContext context>
char* EscapeIn(char* out, std::string_view text, bool last, std::size_t& left)
{
    left = 0;
    const std::array<Escape, 128>& escapes =
        context == XmlContext::Text ? kTextEscapes : kAttributeEscapes;
    const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    for (;;)
    {
        i = CopyPlain<context>(out, data, i, size);
        if (i == size)
            break;
        if (data[i] < 0x80)
        {
            out = Put(out, escapes[data[i]]);
            ++i;
            continue;
        }
        const baseutil::Utf8Char decoded = baseutil::DecodeUtf8(text, i);
        if (decoded.form == baseutil::Utf8Form::Truncated && !last)
        {
            left = size - i; // cut off by the end of the piece: wait for the rest
            break;
        }
        out = PutNonAscii(out, data + i, decoded);
        i += decoded.length;
    }
    return out;
}

} // namespace

char* EscapeXml(char* out, std::string_view text, XmlContext context, bool last, std::size_t& left)
{
    return context == XmlContext::Text ? EscapeIn<XmlContext::Text>(out, text, last, left)
                                       : EscapeIn<XmlContext::Attribute>(out, text, last, left);
}

std::size_t AppendXmlEscaped(std::string& out, std::string_view text, XmlContext context, bool last)
{
    const std::size_t start = out.size();
    out.resize(start + EscapedRoom(text.size()));
    std::size_t left = 0;
    char* const end = EscapeXml(out.data() + start, text, context, last, left);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return left;
}

std::string XmlEscaped(std::string_view text, XmlContext context)
{
    std::string out;
    out.reserve(text.size());
    AppendXmlEscaped(out, text, context, true);
    return out;
}

} // namespace testreport::junit
