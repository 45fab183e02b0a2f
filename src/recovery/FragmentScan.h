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

// Throws std::ios_base::failure when the file cannot be read.
FragmentScan ScanFragment(const std::filesystem::path& fragment);

} // namespace testreport::recovery
