// Utf16ToUtf8: wide text to an owned UTF-8 text released by this library.
#include <baseutil/TextConvert.h>

#include "Utf8Encode.h"

#include <cstring>

void ReleaseUtf8Text(char* text) noexcept
{
    delete[] text;
}

CUtf8Text Utf16ToUtf8(basic_sv_wrap<wchar_t> text)
{
    if (!text.given())
        return CUtf8Text(nullptr, &ReleaseUtf8Text);
    std::string utf8 = baseutil_detail::WideToUtf8(text.data(), text.size());
    CUtf8Text result(new char[utf8.size() + 1], &ReleaseUtf8Text);
    std::memcpy(result.get(), utf8.c_str(), utf8.size() + 1);
    return result;
}
