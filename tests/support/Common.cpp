// Platform-neutral parts of the test fixtures.
#include "support/Sandbox.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testsupport
{

// Changes environment variables for the length of a scope and reads files whole or by lines.
// EnvGuard saves the old value before setting the new one, which relies on m_Name being declared
// ahead of m_Saved. ReadFileLines builds on ReadFileBytes and SplitLines.
EnvGuard::EnvGuard(std::string name, std::optional<std::string> value)
    : m_Name(std::move(name)), m_Saved(GetEnv(m_Name))
{
    SetEnv(m_Name, value);
}

// An empty m_Saved unsets the variable again, so one that did not exist before does not stay
// behind as an empty one.
EnvGuard::~EnvGuard()
{
    SetEnv(m_Name, m_Saved);
}

std::filesystem::path DocumentsSandbox::stem() const
{
    return m_Documents / "Ombrel Test Suite" / "ZK Reports";
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Stops once start reaches the size: "a\n\nb\n" gives "a", "" and "b", and an empty text gives
    // no lines.
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
        {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> ReadFileLines(const std::filesystem::path& file)
{
    std::vector<std::string> lines = SplitLines(ReadFileBytes(file));
    for (std::string& line : lines)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

} // namespace testsupport
