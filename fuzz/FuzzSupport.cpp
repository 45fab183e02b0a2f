// Shared parts of the fuzz targets (Linux only: the sandbox uses mkdtemp and setenv).
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace fuzzsupport
{

// Stops a fuzz run on a failed check, gives the process a throwaway home folder and holds plain
// models of text rules to compare against. The first Sandbox::Get call makes the folder and
// changes HOME for the whole process, so it must come before any code that looks HOME up. Fail
// aborts, which skips the Sandbox destructor and leaves the folder on disk. The text functions
// change no shared state.
void Fail(const char* file, int line, const std::string& what)
{
    std::fprintf(stderr, "\n==== fuzz check failed at %s:%d\n%s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string Quoted(std::string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text)
    {
        // Where char is signed, a byte such as 0xE9 is negative and would index before kHex.
        // Unsigned, it picks kHex[14] and kHex[9], giving e9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\\' || c == '"')
            (out += '\\') += c;
        else if (byte < 0x20 || byte >= 0x7F)
            ((out += "\\x") += kHex[byte >> 4]) += kHex[byte & 15];
        else
            out += c;
    }
    return out + "\"";
}

Sandbox& Sandbox::Get()
{
    static Sandbox sandbox;
    return sandbox;
}

Sandbox::Sandbox()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "testreport-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X in the string's own buffer, so pattern holds the real path only
    // after success.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_Root = pattern;
    std::filesystem::create_directory(home());
    ::setenv("HOME", home().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
}

Sandbox::~Sandbox()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
}

std::string Sandbox::stem() const
{
    return documents().string() + "/Ombrel Test Suite/ZK Reports";
}

void Sandbox::Clear() const
{
    std::error_code ignored;
    // The first pass empties the root but steps over home; the second empties home.
    for (const std::filesystem::path& folder : {m_Root, home()})
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
        {
            if (entry.path() != home())
                std::filesystem::remove_all(entry.path(), ignored);
        }
    }
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    FUZZ_CHECK(in.is_open(), "cannot read " + file.string());
    std::ostringstream bytes;
    // An empty file sets failbit on bytes here, yet str() still returns an empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

bool IsValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t cp;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        // Leads 0x80 to 0xC1 match no branch: continuation bytes cannot start a character, and
        // 0xC0 and 0xC1 could only begin overlong forms.
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2, cp = lead & 0x1F;
        else if (lead >= 0xE0 && lead <= 0xEF)
            length = 3, cp = lead & 0x0F;
        else if (lead >= 0xF0 && lead <= 0xF4)
            length = 4, cp = lead & 0x07;
        else
            return false;
        // Also keeps text[i + k] below within the text.
        if (text.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Lead bytes alone do not exclude every bad value: E0 80 80 gives 0, below 0x800; ED A0 80
        // gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000, above the limit.
        const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string ReferenceHtmlEscape(std::string_view text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool HtmlUnescape(std::string_view escaped, std::string& text)
{
    static const std::pair<std::string_view, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
    text.clear();
    std::size_t i = 0;
    while (i < escaped.size())
    {
        const char c = escaped[i];
        if (c == '<' || c == '>' || c == '"')
            return false;
        if (c != '&')
        {
            text += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto& [entity, plain] : kEntities)
        {
            // compare shortens its range at the end of the text, so a cut-off entity is simply
            // unequal.
            if (escaped.compare(i, entity.size(), entity) == 0)
            {
                text += plain;
                // Skipping the whole entity undoes one level only: &amp;lt; becomes &lt; and is
                // not decoded again.
                i += entity.size();
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

std::string ReferenceSanitize(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        // The view's length leaves out the literal's terminator, so a NUL byte in the text is
        // kept.
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '-';
    }
    return out;
}

std::size_t CountOf(std::string_view text, char c)
{
    std::size_t count = 0;
    for (const char each : text)
        count += each == c ? 1 : 0;
    return count;
}

} // namespace fuzzsupport
