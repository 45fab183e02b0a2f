// HtmlEscape and the apostrophe escaping of attribute values.
#include "testlog/HtmlEscape.h"

#include <cstdint>
#include <cstring>

namespace testreport
{

namespace
{

// The four bytes have a shape that a word-wide test can find: with bit 2 set, the double
// quote (0x22) and "&" (0x26) both read 0x26; with bit 1 set, "<" (0x3C) and ">" (0x3E)
// both read 0x3E; no other byte reads either. So eight bytes at a time are searched for
// a byte equal to 0x26 or 0x3E after the masks, which keeps message contents (mostly
// without these bytes) at a fraction of a byte-by-byte loop.
constexpr std::uint64_t kEachByte = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

bool HasZeroByte(std::uint64_t word) noexcept
{
    return ((word - kEachByte) & ~word & kHighBits) != 0;
}

bool HoldsEscapedByte(std::uint64_t word) noexcept
{
    return HasZeroByte((word | kEachByte * 0x04) ^ (kEachByte * 0x26)) ||
           HasZeroByte((word | kEachByte * 0x02) ^ (kEachByte * 0x3E));
}

bool IsEscapedByte(char c) noexcept
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte | 0x04) == 0x26 || (byte | 0x02) == 0x3E;
}

// The first of the four bytes at or after `p`, or `end`.
const char* FindEscapedByte(const char* p, const char* end) noexcept
{
    while (end - p >= 8)
    {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        if (HoldsEscapedByte(word))
            break;
        p += 8;
    }
    while (p != end && !IsEscapedByte(*p))
        ++p;
    return p;
}

const char* EntityFor(char c, std::size_t& length) noexcept
{
    switch (c)
    {
    case '&':
        length = 5;
        return "&amp;";
    case '<':
        length = 4;
        return "&lt;";
    case '>':
        length = 4;
        return "&gt;";
    default:
        length = 6;
        return "&quot;";
    }
}

} // namespace

void AppendHtmlEscaped(std::string& out, std::string_view text)
{
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = FindEscapedByte(run, end); p != end; p = FindEscapedByte(run, end))
    {
        std::size_t entityLength;
        const char* entity = EntityFor(*p, entityLength);
        out.append(run, static_cast<std::size_t>(p - run));
        out.append(entity, entityLength);
        run = p + 1;
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

void AppendHtmlEscapedUntilZero(std::string& out, const char* text)
{
    for (;;)
    {
        const std::size_t plain = std::strcspn(text, "&<>\"");
        out.append(text, plain);
        text += plain;
        if (*text == '\0')
            return;
        std::size_t entityLength;
        const char* entity = EntityFor(*text, entityLength);
        out.append(entity, entityLength);
        ++text;
    }
}

std::string HtmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    AppendHtmlEscaped(escaped, text);
    return escaped;
}

void AppendWithEscapedApostrophes(std::string& out, std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t quote = text.find('\''); quote != std::string_view::npos;
         quote = text.find('\'', start))
    {
        out.append(text.substr(start, quote - start));
        out.append("&#39;");
        start = quote + 1;
    }
    out.append(text.substr(start));
}

} // namespace testreport
