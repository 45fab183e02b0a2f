// Shared parts of the fuzz targets: a check that stops the run with a message, a private
// folder per process with HOME pointing into it, and the reference forms of the escaping
// and text rules that the targets hold the library's output against.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace fuzzsupport
{

// Prints where and what, with the offending text quoted, then aborts, so that libFuzzer
// records the input as a crash.
[[noreturn]] void Fail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, what)                                                                \
    do                                                                                             \
    {                                                                                              \
        if (!(condition))                                                                          \
            ::fuzzsupport::Fail(__FILE__, __LINE__, (what));                                       \
    } while (false)

// The text with control bytes, quotes and bytes above 127 written as escapes, for messages.
std::string Quoted(std::string_view text);

// One folder per process under the system's temporary folder (TMPDIR), removed when the
// process ends normally. HOME points at root()/"home" and XDG_CONFIG_HOME is unset, so a
// suite log constructed here finds its Documents folder at documents().
class Sandbox
{
public:
    static Sandbox& Get();

    const std::filesystem::path& root() const { return m_Root; }
    std::filesystem::path home() const { return m_Root / "home"; }
    std::filesystem::path documents() const { return home() / "Documents"; }
    // documents() / "Ombrel Test Suite" / "ZK Reports", as a suite log records it.
    std::string stem() const;

    // Removes everything an input left in the folder; HOME stays, empty.
    void Clear() const;

    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

private:
    Sandbox();
    ~Sandbox();

    std::filesystem::path m_Root;
};

std::string ReadFileBytes(const std::filesystem::path& file);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// Escaping of message contents and test names: & < > and the double quote become
// entities, byte by byte; nothing else changes.
std::string ReferenceHtmlEscape(std::string_view text);

// The inverse of ReferenceHtmlEscape. Returns false when the text holds a raw < > or
// double quote, or an & that does not open one of the four entities.
bool HtmlUnescape(std::string_view escaped, std::string& text);

// The file-name rule: each of / \ : * ? " < > | becomes a hyphen.
std::string ReferenceSanitize(std::string_view text);

std::size_t CountOf(std::string_view text, char c);

} // namespace fuzzsupport
