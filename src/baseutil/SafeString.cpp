// CSafeString: owned text with an "absent" state.
#include <baseutil/SafeString.h>

#include "Utf8Encode.h"

#include <cstring>
#include <utility>

CSafeString::CSafeString(basic_sv_wrap<char> text)
{
    set(text);
}

CSafeString::CSafeString(basic_sv_wrap<wchar_t> text)
{
    set(text);
}

CSafeString::CSafeString(const CSafeString& other)
{
    // The members still hold their defaults, null and 0, so the Release inside Assign frees
    // nothing here.
    Assign(other.m_Text, other.m_Size, other.m_Text != nullptr);
}

// Takes the block over and leaves the source absent, so only one of the two destructors frees it.
CSafeString::CSafeString(CSafeString&& other) noexcept
    : m_Text(std::exchange(other.m_Text, nullptr)), m_Size(std::exchange(other.m_Size, 0))
{
}

CSafeString& CSafeString::operator=(const CSafeString& other)
{
    if (this != &other)
        Assign(other.m_Text, other.m_Size, other.m_Text != nullptr);
    return *this;
}

CSafeString& CSafeString::operator=(CSafeString&& other) noexcept
{
    // Without this check a self-move would release the text and leave the string absent.
    if (this != &other)
    {
        Release();
        m_Text = std::exchange(other.m_Text, nullptr);
        m_Size = std::exchange(other.m_Size, 0);
    }
    return *this;
}

CSafeString::~CSafeString()
{
    Release();
}

void CSafeString::set(basic_sv_wrap<char> text)
{
    Assign(text.data(), text.size(), text.given());
}

void CSafeString::set(basic_sv_wrap<wchar_t> text)
{
    if (!text.given())
    {
        // The conversion below would turn an absent view into a present empty text, so absence is
        // passed on before it.
        Assign(nullptr, 0, false);
        return;
    }
    std::string utf8 = baseutil::detail::WideToUtf8(text.data(), text.size());
    Assign(utf8.data(), utf8.size(), true);
}

// Allocates before releasing, so a failed allocation leaves the old text in place; the
// source may be this string's own text.
void CSafeString::Assign(const char* text, std::size_t size, bool given)
{
    char* copy = nullptr;
    if (given)
    {
        // The extra byte holds the terminator, so a given empty text still owns a one-byte block
        // and get() is not null.
        copy = new char[size + 1];
        if (size > 0)
            std::memcpy(copy, text, size);
        copy[size] = '\0';
    }
    Release();
    m_Text = copy;
    m_Size = given ? size : 0;
}

void CSafeString::Release() noexcept
{
    delete[] m_Text;
    m_Text = nullptr;
    m_Size = 0;
}
