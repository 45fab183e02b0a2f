// A run's names on disk: building them and reading a fragment's position back.
#include "suitelog/RunLayout.h"

#include "platform/platform.h"

#include <charconv>

namespace testreport::layout
{

namespace
{

constexpr std::string_view kFragmentPrefix = "Test.";
constexpr std::string_view kRecoveryWorkPrefix = "Recovered.";
constexpr std::string_view kJUnitExtension = ".xml";

std::string Joined(std::string_view first, std::string_view second, std::string_view third)
{
    std::string text;
    text.reserve(first.size() + second.size() + third.size());
    text += first;
    text += second;
    text += third;
    return text;
}

} // namespace

std::filesystem::path StemDirectory(const std::filesystem::path& documents)
{
    return documents / platform::PathFromNarrow(kSuiteFolderName) /
           platform::PathFromNarrow(kReportsFolderName);
}

std::filesystem::path TempDirectory(const std::filesystem::path& logDirectory)
{
    return logDirectory / platform::PathFromNarrow(kTempDirectoryName);
}

std::string LogFileName(std::string_view stem, std::string_view dateStamp)
{
    return Joined(stem, " - ", dateStamp);
}

std::string ReportFileName(std::string_view logFileName)
{
    return Joined(logFileName, kReportExtension, {});
}

std::string JUnitFileName(std::string_view logFileName)
{
    return Joined(logFileName, kJUnitExtension, {});
}

bool HasReportExtension(const std::filesystem::path& file)
{
    return file.extension() == platform::PathFromNarrow(kReportExtension);
}

std::string FragmentFileName(std::uint64_t position)
{
    return Joined(kFragmentPrefix, std::to_string(position), kReportExtension);
}

std::optional<std::uint64_t> FragmentPosition(std::string_view fileName) noexcept
{
    const std::size_t affixes = kFragmentPrefix.size() + kReportExtension.size();
    if (fileName.size() <= affixes ||
        fileName.substr(0, kFragmentPrefix.size()) != kFragmentPrefix ||
        fileName.substr(fileName.size() - kReportExtension.size()) != kReportExtension)
        return std::nullopt;
    const std::string_view digits =
        fileName.substr(kFragmentPrefix.size(), fileName.size() - affixes);
    // from_chars takes no sign and no space, but leading zeros, which no built name has.
    if (digits.front() == '0')
        return std::nullopt;
    std::uint64_t position = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), position);
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    return position;
}

std::string RecoveryWorkFileName(std::string_view name)
{
    return Joined(kRecoveryWorkPrefix, name, kReportExtension);
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    return Joined(directory, std::string_view(&platform::kPathSeparator, 1), name);
}

} // namespace testreport::layout
