// Lenient UTF-8 decoding into wide text, for the C++ API's wide setters.
#pragma once

#include <string>
#include <string_view>

namespace testreport::capi
{

// Decodes UTF-8 into UTF-16 where wchar_t has 16 bits and UTF-32 where it has 32. Each
// maximal invalid sequence (a stray byte, a truncated or overlong sequence, a surrogate,
// a value above U+10FFFF) becomes one U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);

} // namespace testreport::capi
