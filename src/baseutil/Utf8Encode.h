// Encoding code points as UTF-8 and as wide text, and decoding wide text into code points.
#pragma once

#include <baseutil/Utf8.h>

#include <cstddef>
#include <string>

namespace baseutil::detail
{

inline std::size_t Utf8Length(char32_t cp) noexcept
{
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
}

// Writes the code point at `out` and returns the end of what it wrote.
inline char* EncodeUtf8(char* out, char32_t cp) noexcept
{
    if (cp < 0x80)
    {
        *out++ = static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        *out++ = static_cast<char>(0xC0 | (cp >> 6));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        *out++ = static_cast<char>(0xE0 | (cp >> 12));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        *out++ = static_cast<char>(0xF0 | (cp >> 18));
        *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Appends a code point (at most U+10FFFF, no surrogate) to wide text: UTF-16 where wchar_t
// has 16 bits, UTF-32 where it has 32.
inline void AppendWide(std::wstring& wide, char32_t cp)
{
    if constexpr (sizeof(wchar_t) == 2)
    {
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
            return;
        }
    }
    wide.push_back(static_cast<wchar_t>(cp));
}

// wchar_t is UTF-16 where it has 16 bits and UTF-32 where it has 32. Unpaired surrogates
// and values beyond U+10FFFF become U+FFFD; nothing is dropped. Decodes the code point
// that starts at text[i] and moves i past it.
inline char32_t DecodeAt(const wchar_t* text, std::size_t length, std::size_t& i) noexcept
{
    char32_t unit = static_cast<char32_t>(text[i++]);
    if constexpr (sizeof(wchar_t) == 2)
    {
        unit &= 0xFFFF;
        if (unit >= 0xD800 && unit <= 0xDBFF && i < length)
        {
            const char32_t low = static_cast<char32_t>(text[i]) & 0xFFFF;
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                ++i;
                return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
        }
    }
    if ((unit >= 0xD800 && unit <= 0xDFFF) || unit > 0x10FFFF)
        unit = kReplacementCharacter;
    return unit;
}

// True for a unit that stands for itself as one ASCII byte, the usual content of
// messages; such runs skip the general decoding.
inline bool IsAsciiUnit(wchar_t unit) noexcept
{
    return static_cast<char32_t>(unit) < 0x80;
}

// The most UTF-8 bytes one wide unit can become (a surrogate pair, two units, becomes four).
inline constexpr std::size_t kMaxUtf8PerUnit = sizeof(wchar_t) == 2 ? 3 : 4;

// The number of UTF-8 bytes of the wide text.
inline std::size_t WideToUtf8Length(const wchar_t* text, std::size_t length) noexcept
{
    std::size_t size = 0;
    for (std::size_t i = 0; i < length;)
    {
        if (IsAsciiUnit(text[i]))
        {
            ++size;
            ++i;
        }
        else
        {
            size += Utf8Length(DecodeAt(text, length, i));
        }
    }
    return size;
}

// Writes the wide text as UTF-8 at `out`, which has room for WideToUtf8Length bytes, and
// returns the end of what it wrote.
inline char* WideToUtf8Into(char* out, const wchar_t* text, std::size_t length) noexcept
{
    for (std::size_t i = 0; i < length;)
    {
        if (IsAsciiUnit(text[i]))
            *out++ = static_cast<char>(text[i++]);
        else
            out = EncodeUtf8(out, DecodeAt(text, length, i));
    }
    return out;
}

inline std::string WideToUtf8(const wchar_t* text, std::size_t length)
{
    std::string out(WideToUtf8Length(text, length), '\0');
    if (!out.empty())
        WideToUtf8Into(&out[0], text, length);
    return out;
}

} // namespace baseutil::detail
