// Reading UTF-8: the decoder and the operations built on it.
#include <baseutil/Utf8.h>

#include "Utf8Encode.h"

namespace baseutil
{

namespace
{

// What a lead byte opens: the length of its sequence, the range its second byte must lie
// in (Unicode's table of well-formed UTF-8; the bytes after it are 0x80 to 0xBF), and the
// bits of the code point it carries. Length 0 for a byte that opens no sequence.
struct Lead
{
    std::size_t length;
    unsigned char low;
    unsigned char high;
    char32_t bits;
};

Lead LeadOf(unsigned char byte) noexcept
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

bool IsContinuation(unsigned char byte) noexcept
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

Utf8Char DecodeUtf8(std::string_view text, std::size_t at) noexcept
{
    const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char first = data[at];
    if (first < 0x80)
        return {first, 1, Utf8Form::Valid};
    const Lead lead = LeadOf(first);
    if (lead.length == 0)
        return {kReplacementCharacter, 1, Utf8Form::IllFormed};
    char32_t code = lead.bits;
    for (std::size_t k = 1; k < lead.length; ++k)
    {
        if (at + k == text.size())
            return {kReplacementCharacter, k, Utf8Form::Truncated};
        const unsigned char next = data[at + k];
        const unsigned char low = k == 1 ? lead.low : 0x80;
        const unsigned char high = k == 1 ? lead.high : 0xBF;
        if (next < low || next > high)
            return {kReplacementCharacter, k, Utf8Form::IllFormed};
        code = (code << 6) | (next & 0x3F);
    }
    return {code, lead.length, Utf8Form::Valid};
}

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80)
        {
            wide.push_back(static_cast<wchar_t>(byte));
            ++i;
            continue;
        }
        const Utf8Char decoded = DecodeUtf8(text, i);
        detail::AppendWide(wide, decoded.code);
        i += decoded.length;
    }
    return wide;
}

bool IsWellFormedUtf8(std::string_view text) noexcept
{
    for (std::size_t i = 0; i < text.size();)
    {
        if (static_cast<unsigned char>(text[i]) < 0x80)
        {
            ++i;
            continue;
        }
        const Utf8Char decoded = DecodeUtf8(text, i);
        if (decoded.form != Utf8Form::Valid)
            return false;
        i += decoded.length;
    }
    return true;
}

std::size_t TornUtf8Length(std::string_view text) noexcept
{
    // Three continuation bytes complete even the longest sequence.
    std::size_t continuations = 0;
    while (continuations < 3 && continuations < text.size() &&
           IsContinuation(static_cast<unsigned char>(text[text.size() - 1 - continuations])))
        ++continuations;
    if (continuations == 3 || continuations == text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - continuations]);
    const std::size_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return continuations + 1 < announced ? continuations + 1 : 0;
}

std::size_t AdvanceUtf8(std::string_view text, std::size_t at, std::size_t count) noexcept
{
    for (; count > 0 && at < text.size(); --count)
        at += DecodeUtf8(text, at).length;
    return at < text.size() ? at : text.size();
}

} // namespace baseutil
