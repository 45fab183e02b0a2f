// Reading UTF-8: one decoder of the code point at a position, and the operations built on
// it (lenient decoding into wide text, well-formedness, a character cut off at the end,
// stepping over characters).
#pragma once

#include <baseutil/Export.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace baseutil
{

// U+FFFD, which stands for every part of a text that is not well-formed.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

enum class Utf8Form
{
    Valid,     // a well-formed sequence
    IllFormed, // a maximal ill-formed part: it stands for one U+FFFD
    Truncated, // the start of a well-formed sequence that the end of the text cuts off
};

// One decoded part of a text: a character, or a part that stands for one U+FFFD.
struct Utf8Char
{
    char32_t code;      // the code point; kReplacementCharacter unless Valid
    std::size_t length; // the bytes the part takes, 1 to 4
    Utf8Form form;
};

// Decodes the part that starts at text[at] (at < text.size()) by Unicode's table of
// well-formed sequences and its rule for maximal ill-formed parts, as browsers and ICU
// decode: a sequence ends before the first byte that cannot continue it, and that byte
// starts anew. So a byte that opens no sequence (a stray continuation byte 0x80 to 0xBF,
// 0xC0, 0xC1, 0xF5 to 0xFF) is a part of its own, and an overlong form (0xE0 0x80..0x9F,
// 0xF0 0x80..0x8F), a surrogate (0xED 0xA0..0xBF) or a value above U+10FFFF (0xF4
// 0x90..0xBF) is ill-formed from its second byte on, one part per byte. The non-characters
// (U+FFFE, U+FFFF and the others) are valid. Defined inline below, for the escaping loops
// that call it once per character.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at) noexcept;

// The text as wide text (UTF-16 where wchar_t has 16 bits, UTF-32 where it has 32), each
// ill-formed or truncated part replaced by one U+FFFD.
BASEUTIL_API std::wstring WideFromUtf8(std::string_view text);

// True when the whole text is well-formed UTF-8 (no ill-formed part, nothing cut off).
BASEUTIL_API bool IsWellFormedUtf8(std::string_view text) noexcept;

// The number of bytes at the end of `text` that hold a character which the end cuts off:
// a lead byte followed by fewer continuation bytes than its high bits announce (110xxxxx
// two, 1110xxxx three, 1111xxxx four); 0 when the text ends on a boundary. For cutting a
// text back to a character boundary: it judges the lead byte by its bits alone, not by
// DecodeUtf8's table, so an ill-formed tail such as 0xE0 0x80 or 0xF8 is removed like a
// torn character, and no more than that one sequence is ever removed.
BASEUTIL_API std::size_t TornUtf8Length(std::string_view text) noexcept;

// The position `count` parts after text[at] as DecodeUtf8 divides the text (an ill-formed
// part counts as one character), or text.size() when fewer remain.
BASEUTIL_API std::size_t AdvanceUtf8(std::string_view text, std::size_t at,
                                     std::size_t count) noexcept;

namespace detail
{

// What a lead byte opens: the length of its sequence, the range its second byte must lie
// in (Unicode's table of well-formed UTF-8; the bytes after it are 0x80 to 0xBF), and the
// bits of the code point it carries. Length 0 for a byte that opens no sequence.
struct Utf8Lead
{
    std::size_t length;
    unsigned char low;
    unsigned char high;
    char32_t bits;
};

inline Utf8Lead Utf8LeadOf(unsigned char byte) noexcept
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF, static_cast<char32_t>(byte & 0x1F)};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF, 0}; // no overlong forms
    if (byte == 0xED)
        return {3, 0x80, 0x9F, 0x0D}; // no surrogates
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF, static_cast<char32_t>(byte & 0x0F)};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF, 0}; // no overlong forms
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF, static_cast<char32_t>(byte & 0x07)};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F, 0x04}; // nothing above U+10FFFF
    return {0, 0, 0, 0};
}

} // namespace detail

// The decoder, declared above.
inline Utf8Char DecodeUtf8(std::string_view text, std::size_t at) noexcept
{
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80)
        return {first, 1, Utf8Form::Valid};
    const detail::Utf8Lead lead = detail::Utf8LeadOf(first);
    if (lead.length == 0)
        return {kReplacementCharacter, 1, Utf8Form::IllFormed};
    char32_t code = lead.bits;
    for (std::size_t k = 1; k < lead.length; ++k)
    {
        if (at + k == text.size())
            return {kReplacementCharacter, k, Utf8Form::Truncated};
        const auto next = static_cast<unsigned char>(text[at + k]);
        const unsigned char low = k == 1 ? lead.low : 0x80;
        const unsigned char high = k == 1 ? lead.high : 0xBF;
        if (next < low || next > high)
            return {kReplacementCharacter, k, Utf8Form::IllFormed};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, lead.length, Utf8Form::Valid};
}

} // namespace baseutil
