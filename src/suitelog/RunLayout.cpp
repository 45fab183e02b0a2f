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

// Reserves the full length first, so the three appends need no further allocation.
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

// Checks the shape first and the calendar second. The numbers are read without checks of their
// own, which is sound only because the shape test has already proved the length and the digits.
bool IsDateStamp(std::string_view text) noexcept
{
    // A d stands for one digit; every other character must stand in the text as it is.
    constexpr std::string_view kShape = "dddd-dd-dd dd-dd-dd";
    if (text.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i])
            return false;
    }
    const auto number = [text](std::size_t at, std::size_t length)
    {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    // 2024 and 2000 are leap years, 1900 is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it serves as an index into kDays. The bool adds one day to
    // February in a leap year, so 29 is accepted in 2024 and refused in 2026.
    if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap))
        return false;
    // strftime's seconds run to 60, for a leap second.
    return number(11, 2) < 24 && number(14, 2) < 60 && number(17, 2) <= 60;
}

std::filesystem::path StemDirectory(const std::filesystem::path& documents)
{
    return documents / platform::PathFromNarrow(kSuiteFolderName) /
           platform::PathFromNarrow(kReportsFolderName);
}

std::filesystem::path TempDirectory(const std::filesystem::path& logDirectory)
{
    return logDirectory / platform::PathFromNarrow(kTempDirectoryName);
}

std::string TemporaryDirectoryName(std::uint64_t k)
{
    // Both 0 and 1 give the plain name; the first suffixed name is "temp (2)".
    if (k <= 1)
        return std::string(kTempDirectoryName);
    return Joined(kTempDirectoryName, " (", std::to_string(k) + ")");
}

std::optional<std::uint64_t> TemporaryDirectoryNumber(std::string_view name) noexcept
{
    if (name == kTempDirectoryName)
        return 1;
    // For "temp (12)" the affixes take 7 of the 9 characters, which leaves 2 digits. The length
    // test refuses "temp ()", so digits is not empty and front() below is valid.
    const std::size_t affixes = kTempDirectoryName.size() + 3; // " (" and ")"
    if (name.size() <= affixes || name.substr(0, kTempDirectoryName.size()) != kTempDirectoryName ||
        name.substr(kTempDirectoryName.size(), 2) != " (" || name.back() != ')')
        return std::nullopt;
    const std::string_view digits =
        name.substr(kTempDirectoryName.size() + 2, name.size() - affixes);
    // Refusing a leading zero gives each number a single spelling: "temp (02)" is not another name
    // for "temp (2)".
    if (digits.front() == '0')
        return std::nullopt;
    std::uint64_t k = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), k);
    // from_chars stops at the first character that is no digit, so the end pointer must be
    // compared to refuse "temp (2x)". A number too large for 64 bits sets ec, and "temp (1)" is
    // refused because run 1 is spelled "temp".
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size() || k < 2)
        return std::nullopt;
    return k;
}

// Must be given the same k as TemporaryDirectoryName, since the suffix is what ties a run's report
// to its temporary directory.
std::string NumberedLogFileName(std::string_view logFileName, std::uint64_t k)
{
    if (k <= 1)
        return std::string(logFileName);
    return Joined(logFileName, " (", std::to_string(k) + ")");
}

std::optional<std::uint64_t> NumberedTempDirectory(const std::filesystem::path& folder)
{
    std::filesystem::path path = folder;
    // A path that ends in a separator has an empty file name; its parent_path is the same folder
    // without the separator.
    if (!path.has_filename())
        path = path.parent_path();
    const std::optional<std::uint64_t> k =
        TemporaryDirectoryNumber(platform::Utf8FromPath(path.filename()));
    // A folder named plain "temp" yields 1 and is therefore not numbered, so RunTempDirectory and
    // RunLogDirectory treat it as a log directory.
    if (k && *k >= 2)
        return k;
    return std::nullopt;
}

std::filesystem::path RunTempDirectory(const std::filesystem::path& folder)
{
    // "runs/temp (3)" comes back unchanged, while "runs" becomes "runs/temp".
    return NumberedTempDirectory(folder) ? folder : TempDirectory(folder);
}

std::filesystem::path RunLogDirectory(const std::filesystem::path& folder)
{
    if (!NumberedTempDirectory(folder))
        return folder;
    std::filesystem::path path = folder;
    // For "runs/temp (3)/" one parent_path only drops the separator; the second one, below,
    // reaches "runs". Without this step the result would still be the temporary directory.
    if (!path.has_filename())
        path = path.parent_path();
    return path.parent_path();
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
    // The comparison respects case, so a file ending in ".HTML" does not match.
    return file.extension() == platform::PathFromNarrow(kReportExtension);
}

std::string FragmentFileName(std::uint64_t position)
{
    return Joined(kFragmentPrefix, std::to_string(position), kReportExtension);
}

std::optional<std::uint64_t> FragmentPosition(std::string_view fileName) noexcept
{
    const std::size_t affixes = kFragmentPrefix.size() + kReportExtension.size();
    // For "Test.12.html" the affixes take 10 of the 12 characters. The length test comes first: it
    // keeps the substr calls in range, makes sure there is a digit part, and refuses "Test.html",
    // where prefix and extension would share the dot.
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
    // The whole digit part must be used up and fit 64 bits, so "Test.1a.html" and an overlong
    // number yield nothing.
    if (result.ec != std::errc() || result.ptr != digits.data() + digits.size())
        return std::nullopt;
    return position;
}

std::string RecoveryWorkFileName(std::string_view name)
{
    return Joined(kRecoveryWorkPrefix, name, kReportExtension);
}

// Recognises fixed names by comparison, fragments by parsing them with FragmentPosition, and work
// files by their affixes and the characters between them.
bool IsRunFileName(std::string_view fileName) noexcept
{
    if (fileName == kJournalFileName || fileName == kLockFileName ||
        fileName == kRecoveryLockFileName || FragmentPosition(fileName))
        return true;
    // A work file's name is made from a record's position or a word, never from a path.
    const std::size_t affixes = kRecoveryWorkPrefix.size() + kReportExtension.size();
    if (fileName.size() <= affixes ||
        fileName.substr(0, kRecoveryWorkPrefix.size()) != kRecoveryWorkPrefix ||
        fileName.substr(fileName.size() - kReportExtension.size()) != kReportExtension)
        return false;
    const std::string_view name =
        fileName.substr(kRecoveryWorkPrefix.size(), fileName.size() - affixes);
    // The length test above has ruled out an empty name. A dot, a separator or a capital letter
    // ends the match: "Recovered.12.html" is a run's file, "Recovered.a.b.html" is not.
    for (const char c : name)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// The separator is added whatever the directory ends with, so pass it without a trailing one; an
// empty directory gives a name that begins with the separator.
std::string JoinPath(std::string_view directory, std::string_view name)
{
    return Joined(directory, std::string_view(&platform::kPathSeparator, 1), name);
}

} // namespace testreport::layout
