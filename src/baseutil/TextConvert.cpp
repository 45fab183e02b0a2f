// Utf16ToUtf8: wide text to an owned UTF-8 text released by this library.
#include <baseutil/TextConvert.h>

#include "Utf8Encode.h"

void ReleaseUtf8Text(char* text) noexcept
{
    delete[] text;
}

namespace
{

// Up to this many units the text is encoded in one pass into storage for the longest
// possible result (a few KiB at most); longer texts are measured first, so that their
// storage is exact.
constexpr std::size_t kOnePassUnits = 1024;

} // namespace

CUtf8Text Utf16ToUtf8(basic_sv_wrap<wchar_t> text)
{
    if (!text.given())
        return CUtf8Text(nullptr, &ReleaseUtf8Text);
    const std::size_t size = text.size() <= kOnePassUnits
                                 ? text.size() * baseutil::detail::kMaxUtf8PerUnit
                                 : baseutil::detail::WideToUtf8Length(text.data(), text.size());
    CUtf8Text result(new char[size + 1], &ReleaseUtf8Text);
    *baseutil::detail::WideToUtf8Into(result.get(), text.data(), text.size()) = '\0';
    return result;
}
