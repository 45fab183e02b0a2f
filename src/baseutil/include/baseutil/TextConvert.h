// Conversion of wide text to UTF-8.
#pragma once

#include <baseutil/Export.h>
#include <baseutil/StringView.h>

#include <memory>

// Releases a text returned by Utf16ToUtf8; the text was allocated inside this library.
BASEUTIL_API void ReleaseUtf8Text(char* text) noexcept;

using CUtf8Text = std::unique_ptr<char[], void (*)(char*) noexcept>;

// wchar_t is UTF-16 where it has 16 bits and UTF-32 where it has 32. An invalid code unit
// or an unpaired surrogate becomes U+FFFD. An absent view gives a null text.
BASEUTIL_API CUtf8Text Utf16ToUtf8(basic_sv_wrap<wchar_t> text);
