// Reading a fragment file of a dead run: its head, its complete messages by class, and the
// torn message at its end, if any.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace testreport::recovery
{

struct FragmentScan
{
    std::optional<std::string> headName; // the test name of a complete fragment head
    std::uint32_t aborts = 0;            // complete messages, by the counter of their class
    std::uint32_t failures = 0;
    std::uint32_t warnings = 0;
    std::uint32_t infos = 0;
    std::uint32_t unknowns = 0;
    std::uint64_t size = 0;     // bytes in the file
    std::uint64_t complete = 0; // bytes up to the end of the last complete line unit
    std::string torn;           // the bytes after that when they start a message
};

// Fragments are opened as regular files only, never through a link (platform::ReadOnlyFile).
// Throws std::ios_base::failure when the file cannot be opened so or read.
FragmentScan ScanFragment(const std::filesystem::path& fragment);

// How a fragment ends, from its last bytes only: most fragments end whole, and only the
// others need a scan to find their torn rest.
struct FragmentEnd
{
    bool readable = false;  // a regular file that could be read
    std::uint64_t size = 0; // bytes in the file
    bool whole = false;     // empty, or ending with a whole message line or head line
};
FragmentEnd ReadFragmentEnd(const std::filesystem::path& fragment) noexcept;

} // namespace testreport::recovery
