// UTF-8 to wide text with U+FFFD for whatever is not valid UTF-8.
#include "capi/Utf8Decode.h"

#include <cstddef>
#include <cstdint>

namespace testreport::capi
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

void Append(std::wstring& wide, char32_t code)
{
    if constexpr (sizeof(wchar_t) == 2)
    {
        if (code >= 0x10000)
        {
            code -= 0x10000;
            wide.push_back(static_cast<wchar_t>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<wchar_t>(0xDC00 + (code & 0x3FF)));
            return;
        }
    }
    wide.push_back(static_cast<wchar_t>(code));
}

// The bounds of the second byte that keep a sequence valid (no overlong form, no
// surrogate, nothing above U+10FFFF); the following bytes are 0x80 to 0xBF.
struct Lead
{
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
    char32_t bits;
};

Lead Classify(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF, static_cast<char32_t>(byte & 0x1F)};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF, 0};
    if ((byte >= 0xE1 && byte <= 0xEC) || byte == 0xEE || byte == 0xEF)
        return {3, 0x80, 0xBF, static_cast<char32_t>(byte & 0x0F)};
    if (byte == 0xED)
        return {3, 0x80, 0x9F, 0x0D};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF, 0};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF, static_cast<char32_t>(byte & 0x07)};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F, 0x04};
    return {0, 0, 0, 0};
}

} // namespace

std::wstring WideFromUtf8(std::string_view utf8)
{
    std::wstring wide;
    wide.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size())
    {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80)
        {
            wide.push_back(static_cast<wchar_t>(byte));
            ++i;
            continue;
        }
        const Lead lead = Classify(byte);
        if (lead.length == 0)
        {
            Append(wide, kReplacement);
            ++i;
            continue;
        }
        char32_t code = lead.bits;
        std::size_t next = i + 1;
        bool valid = true;
        for (int k = 1; k < lead.length; ++k, ++next)
        {
            const unsigned char low = k == 1 ? lead.secondLow : 0x80;
            const unsigned char high = k == 1 ? lead.secondHigh : 0xBF;
            if (next >= utf8.size() || static_cast<unsigned char>(utf8[next]) < low ||
                static_cast<unsigned char>(utf8[next]) > high)
            {
                valid = false;
                break;
            }
            code = (code << 6) | (static_cast<unsigned char>(utf8[next]) & 0x3F);
        }
        // An invalid sequence is replaced up to the byte that broke it, which starts anew.
        Append(wide, valid ? code : kReplacement);
        i = next;
    }
    return wide;
}

} // namespace testreport::capi
