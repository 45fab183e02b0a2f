// CSimpleBuffer: a block that only grows, so repeated formatting reuses its storage.
#include <baseutil/SimpleBuffer.h>

#include <cstdlib>
#include <new>

CSimpleBuffer::~CSimpleBuffer()
{
    std::free(m_Data);
}

char* CSimpleBuffer::Get(std::size_t size)
{
    if (size == 0 || size <= m_Capacity)
        return m_Data;
    char* grown = static_cast<char*>(std::malloc(size));
    if (!grown)
        throw std::bad_alloc();
    std::free(m_Data);
    m_Data = grown;
    m_Capacity = size;
    return m_Data;
}
