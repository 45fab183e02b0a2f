// CSimpleBuffer: a growable block of bytes, reused across formatting calls.
#pragma once

#include <baseutil/Export.h>

#include <cstddef>

class BASEUTIL_API CSimpleBuffer
{
public:
    CSimpleBuffer() noexcept = default;
    CSimpleBuffer(const CSimpleBuffer&) = delete;
    CSimpleBuffer& operator=(const CSimpleBuffer&) = delete;
    ~CSimpleBuffer();

    // A writable block of at least `size` bytes; earlier content is not kept when it grows.
    // Get(0) returns the current block as it is (null before the first allocation).
    char* Get(std::size_t size);
    std::size_t Capacity() const noexcept { return m_Capacity; }

private:
    char* m_Data = nullptr;
    std::size_t m_Capacity = 0;
};
