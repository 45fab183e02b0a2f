// Reference encodings for tests: a code point's UTF-8 bytes and code points as this
// platform's wide text, written out bit by bit apart from the library's own conversions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport
{

// The bit layout of UTF-8 written out; surrogates too (as their three bytes).
inline std::string Utf8Of(char32_t cp)
{
    std::string out;
    if (cp < 0x80)
    {
        out += static_cast<char>(cp);
    }
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// The code points in this platform's wide encoding: UTF-16 where wchar_t has 16 bits,
// UTF-32 where it has 32.
inline std::wstring WideOf(std::u32string_view codePoints)
{
    std::wstring text;
    for (const char32_t cp : codePoints)
    {
        if (sizeof(wchar_t) == 2 && cp > 0xFFFF)
        {
            const char32_t offset = cp - 0x10000;
            text.push_back(static_cast<wchar_t>(0xD800 + (offset >> 10)));
            text.push_back(static_cast<wchar_t>(0xDC00 + (offset & 0x3FF)));
        }
        else
        {
            text.push_back(static_cast<wchar_t>(cp));
        }
    }
    return text;
}

inline std::wstring WideOf(const std::vector<char32_t>& codePoints)
{
    return WideOf(std::u32string_view(codePoints.data(), codePoints.size()));
}

} // namespace testsupport
