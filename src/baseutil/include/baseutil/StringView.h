// basic_sv_wrap: a character view that also remembers whether a string was given at all.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A null C string gives the absent view: no characters and the "given" flag clear.
// Every other way of building a view gives a present one, possibly empty.
template <class CharT>
class basic_sv_wrap
{
public:
    using view_type = std::basic_string_view<CharT>;

    constexpr basic_sv_wrap() noexcept = default;

    // Implicit on purpose: a C string is the usual way callers hand text over.
    constexpr basic_sv_wrap(const CharT* text) noexcept
        : m_View(text ? view_type(text) : view_type()), m_Given(text != nullptr)
    {
    }

    constexpr basic_sv_wrap(const CharT* text, std::size_t length) noexcept
        : m_View(text, length), m_Given(true)
    {
    }

    constexpr basic_sv_wrap(view_type view) noexcept : m_View(view), m_Given(true) {}

    basic_sv_wrap(const std::basic_string<CharT>& text) noexcept : m_View(text), m_Given(true) {}

    constexpr const CharT* data() const noexcept { return m_View.data(); }
    constexpr std::size_t size() const noexcept { return m_View.size(); }
    constexpr bool empty() const noexcept { return m_View.empty(); }
    constexpr bool given() const noexcept { return m_Given; }
    constexpr view_type view() const noexcept { return m_View; }
    constexpr operator view_type() const noexcept { return m_View; }

private:
    view_type m_View{};
    bool m_Given = false;
};

using sv_wrap = basic_sv_wrap<char>;
using wsv_wrap = basic_sv_wrap<wchar_t>;
