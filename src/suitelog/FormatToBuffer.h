// FormatToBuffer: the library's printf-style formatter into a reusable buffer.
#pragma once

#include <baseutil/SimpleBuffer.h>

#include <cstddef>
#include <string>
#include <utility>

namespace testreport
{

// Measures the formatted length n, asks the buffer for n + 1 bytes and formats into them.
// Returns the storage's start and the size used; a format that cannot be applied gives
// (null or the old block, 0). Read the text back with buffer.Get(0); null means empty.
std::pair<char*, std::size_t> FormatToBuffer(CSimpleBuffer& buffer, const char* format, ...);

// The buffer's text as a string; a buffer without storage gives the empty text.
std::string BufferText(CSimpleBuffer& buffer);

} // namespace testreport
