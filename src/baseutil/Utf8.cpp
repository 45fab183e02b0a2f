// Reading UTF-8: the operations built on the decoder.
#include <baseutil/Utf8.h>

#include "Utf8Encode.h"

namespace baseutil
{

namespace
{

bool IsContinuation(unsigned char byte) noexcept
{
    // Continuation bytes look like 10xxxxxx, so the top two bits decide: 0xA9 & 0xC0 is 0x80,
    // while the lead byte 0xC3 gives 0xC0.
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    std::wstring wide;
    // Enough for any result, since no part yields more wide units than it has bytes: a four-byte
    // character gives at most two.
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
    // An empty text, or one of continuation bytes alone, has no lead byte; returning here keeps
    // the index below from wrapping around.
    if (continuations == 3 || continuations == text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - continuations]);
    const std::size_t announced = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // For a tail of 0xE2 0x82, one continuation byte and 3 announced give 2 torn bytes; 0xC3 0xA9
    // has 2 of 2 and gives 0.
    return continuations + 1 < announced ? continuations + 1 : 0;
}

std::size_t AdvanceUtf8(std::string_view text, std::size_t at, std::size_t count) noexcept
{
    for (; count > 0 && at < text.size(); --count)
        at += DecodeUtf8(text, at).length;
    // A start position beyond the end skips the loop and is brought back to text.size().
    return at < text.size() ? at : text.size();
}

} // namespace baseutil
