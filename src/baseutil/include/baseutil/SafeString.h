// CSafeString: an owned narrow (UTF-8) text that may also be absent.
#pragma once

#include <baseutil/Export.h>
#include <baseutil/StringView.h>

#include <cstddef>
#include <string_view>

// Holds a copy of the text it was given. Built from an absent view it holds no text:
// get() is null and empty() is true. Wide text is stored as UTF-8.
class BASEUTIL_API CSafeString
{
public:
    CSafeString() noexcept = default;
    CSafeString(basic_sv_wrap<char> text);
    CSafeString(basic_sv_wrap<wchar_t> text);
    CSafeString(const CSafeString& other);
    CSafeString(CSafeString&& other) noexcept;
    CSafeString& operator=(const CSafeString& other);
    CSafeString& operator=(CSafeString&& other) noexcept;
    ~CSafeString();

    void set(basic_sv_wrap<char> text);
    void set(basic_sv_wrap<wchar_t> text);

    // The text, zero-terminated; null when absent. Valid until the string changes.
    const char* get() const noexcept { return m_Text; }
    std::size_t size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    operator std::string_view() const noexcept
    {
        return m_Text ? std::string_view(m_Text, m_Size) : std::string_view();
    }

private:
    void Assign(const char* text, std::size_t size, bool given);
    void Release() noexcept;

    char* m_Text = nullptr;
    std::size_t m_Size = 0;
};
