// Text arguments and results of the C interface.
#include "capi/TextArgs.h"

#include "capi/ErrorState.h"
#include "platform/platform.h"

#include <baseutil/Utf8.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace testreport::capi
{

NarrowPath::NarrowPath(const char* utf8)
{
    if (utf8)
        m_Text = platform::NarrowFromUtf8(utf8);
}

std::string Utf8FromNarrowPath(const char* narrow)
{
    return narrow ? platform::Utf8FromNarrow(narrow) : std::string();
}

std::string Utf8Message(const char* narrow)
{
    // A std::string must not be built from a null pointer, so null becomes the empty text here.
    const std::string text = narrow ? narrow : "";
    try
    {
        return WellFormedUtf8(platform::Utf8FromNarrow(text));
    }
    catch (const std::system_error&)
    {
        return WellFormedUtf8(text);
    }
}

std::string WellFormedUtf8(std::string_view text)
{
    if (baseutil::IsWellFormedUtf8(text))
        return std::string(text);
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    // Room for half as much again is only a guess: ten stray bytes, each replaced by three, need
    // 30 bytes where 15 were reserved, and the string then grows.
    out.reserve(text.size() + text.size() / 2);
    for (std::size_t at = 0; at < text.size();)
    {
        const baseutil::Utf8Char part = baseutil::DecodeUtf8(text, at);
        if (part.form == baseutil::Utf8Form::Valid)
            out.append(text.substr(at, part.length));
        else
            out.append(kReplacement);
        at += part.length;
    }
    return out;
}

void RequireOutBuffer(const char* buf, std::size_t cap, const std::size_t* len)
{
    Require(len, "len");
    if (cap != 0)
        Require(buf, "buf");
}

void CopyOut(char* buf, std::size_t cap, std::size_t* len, std::string_view text)
{
    // Comes before the write through `len`, which may be null until checked.
    RequireOutBuffer(buf, cap, len);
    *len = text.size();
    // With no room there is only the length to report; going on would wrap cap - 1 to a huge
    // count.
    if (cap == 0)
        return;
    // For "abcdef" and a cap of 4, count is 3: `buf` gets "abc" and the zero, while *len is 6. The
    // cut goes by bytes and may split a character.
    const std::size_t count = std::min(text.size(), cap - 1);
    if (count != 0)
        std::memcpy(buf, text.data(), count);
    buf[count] = '\0';
}

void CopyOut(char* buf, std::size_t cap, std::size_t* len, const char* text)
{
    CopyOut(buf, cap, len, text ? std::string_view(text) : std::string_view());
}

} // namespace testreport::capi
