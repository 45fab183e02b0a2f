// Texts across the C interface: the caller's UTF-8 in, the caller's buffer out, and the
// conversion of names and paths to and from the file-system code page of the C++ API.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace testreport::capi
{

// A UTF-8 name or path, held in the narrow text that the C++ API takes for names and paths
// (the file-system code page). A null text stays absent. Throws std::system_error when
// the code page cannot hold a character.
class NarrowPath
{
public:
    explicit NarrowPath(const char* utf8);
    // Null when absent.
    const char* c_str() const noexcept { return m_Text ? m_Text->c_str() : nullptr; }

private:
    std::optional<std::string> m_Text;
};

// The UTF-8 form of a name or path that the C++ API returned; null is the empty text.
std::string Utf8FromNarrowPath(const char* narrow);

// A message of the C++ API that quotes paths or system texts in the file-system code
// page, as UTF-8. When it does not convert (bytes that are no text of the code page, or
// on POSIX, where the code page is UTF-8, bytes that are not UTF-8), its bytes are taken
// as they are, each ill-formed part replaced by U+FFFD.
std::string Utf8Message(const char* narrow);

// The text with each ill-formed or cut-off part of its UTF-8 replaced by U+FFFD; a
// well-formed text comes back unchanged.
std::string WellFormedUtf8(std::string_view text);

// Checks an out-buffer triple as CopyOut will, so that a function can refuse a bad one
// before it does its work.
void RequireOutBuffer(const char* buf, std::size_t cap, const std::size_t* len);

// The snprintf rule: writes at most cap - 1 bytes of `text` and a zero into `buf` and
// sets *len to the full length. `len` is required; `buf` may be null only when cap is 0.
void CopyOut(char* buf, std::size_t cap, std::size_t* len, std::string_view text);

// As CopyOut, with a null text taken as the empty text.
void CopyOut(char* buf, std::size_t cap, std::size_t* len, const char* text);

} // namespace testreport::capi
