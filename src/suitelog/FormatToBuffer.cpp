// FormatToBuffer, on the C runtime's vsnprintf.
#include "suitelog/FormatToBuffer.h"

#include <cstdarg>
#include <cstdio>

namespace testreport
{

// Formats printf-style text into a reusable buffer in two passes, one to measure and one to write,
// and reads it back as a string.
std::pair<char*, std::size_t> FormatToBuffer(CSimpleBuffer& buffer, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    // A pass uses up its argument list, so measuring works on a copy.
    std::va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    // For "abc" the length is 3 and the size 4, counting the terminating zero.
    const std::size_t size = static_cast<std::size_t>(length) + 1; // 0 when length is -1
    char* storage = buffer.Get(size);
    if (size > 0 && storage)
        std::vsnprintf(storage, size, format, arguments);
    va_end(arguments);
    return {storage, size};
}

std::string BufferText(CSimpleBuffer& buffer)
{
    const char* text = buffer.Get(0);
    return text ? std::string(text) : std::string();
}

} // namespace testreport
