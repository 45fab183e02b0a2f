// A run's names on disk, each spelled once: the stem directory below the Documents folder,
// the log file name and its date stamp, the temporary directory, the records' fragment
// files, the report and the JUnit file, the run journal and its lock, and the work files of
// a recovery. Whoever writes or reads a run's files builds and parses the names here.
//
//   <Documents>/Ombrel Test Suite/ZK Reports/[folder/]<sub-path>/<date stamp>/
//       <log file name>.html          the report
//       <log file name>.xml           the JUnit file
//       temp/Test.<n>.html            record n's fragment, n from 1
//       temp/run.journal, temp/run.lock
//       temp/recovery.lock             held by a recovery at work
//       temp/Recovered.<name>.html    a recovery's work files
//
// A run that finds "temp" taken (by a live run of the same second) or its report's name taken
// (by a finished one) claims "temp (k)" for k = 2, 3, ... instead, by creating it, and its log
// file name becomes "<stem> - <date stamp> (k)". Only the maker of "temp" uses the plain name
// and only the maker of "temp (k)" the suffix k, so no two runs share a name.
//
// The names are ASCII, so they convert to a path and back in every code page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace testreport::layout
{

// True for a text of the date stamp's shape ("2026-05-17 14-03-09") that names a real
// moment: a month of the year, a day of that month, an hour of the day, and so on.
bool IsDateStamp(std::string_view text) noexcept;

// The two levels below the Documents folder that hold every run.
inline constexpr std::string_view kSuiteFolderName = "Ombrel Test Suite";
inline constexpr std::string_view kReportsFolderName = "ZK Reports";
// The log directory's last level and the second half of the log file name.
inline constexpr const char* kDateStampFormat = "%Y-%m-%d %H-%M-%S";
// The folder in the log directory that holds what only the running suite needs; clean-up
// removes it with everything in it.
inline constexpr std::string_view kTempDirectoryName = "temp";
inline constexpr std::string_view kJournalFileName = "run.journal";
inline constexpr std::string_view kLockFileName = "run.lock";
// The lock that a recovery holds while it rebuilds a run's files.
inline constexpr std::string_view kRecoveryLockFileName = "recovery.lock";
// What the lock file of a run without journal holds, so that a recovery tells a journal
// that was turned off from one that could not be created.
inline constexpr std::string_view kJournalOffText = "journal off\n";
// The extension of the report and of the fragments.
inline constexpr std::string_view kReportExtension = ".html";

// documents / "Ombrel Test Suite" / "ZK Reports".
std::filesystem::path StemDirectory(const std::filesystem::path& documents);

// The log directory's temporary directory.
std::filesystem::path TempDirectory(const std::filesystem::path& logDirectory);

// The highest k of a run's "temp (k)"; a log directory with so many runs takes no more.
inline constexpr std::uint64_t kMaxRunNumber = 10000;

// "temp" for k = 1, "temp (k)" for k >= 2: the temporary directory of the log directory's
// k-th run name.
std::string TemporaryDirectoryName(std::uint64_t k);

// The k of a temporary directory's name: 1 for "temp", k for exactly the "temp (k)" names
// that TemporaryDirectoryName makes (k >= 2, no leading zero), nothing for any other name.
std::optional<std::uint64_t> TemporaryDirectoryNumber(std::string_view name) noexcept;

// The log file name of the run with temporary directory number k: `logFileName` for k = 1,
// "<log file name> (k)" after.
std::string NumberedLogFileName(std::string_view logFileName, std::uint64_t k);

// A folder named to a recovery is a log directory (its run is the one in "temp") or a
// numbered temporary directory "temp (k)", k >= 2, itself (the run in it). The run's
// temporary directory and log directory, for either.
std::filesystem::path RunTempDirectory(const std::filesystem::path& folder);
std::filesystem::path RunLogDirectory(const std::filesystem::path& folder);

// The k of a folder that is a numbered temporary directory "temp (k)", k >= 2; nothing for
// any other folder (a log directory among them).
std::optional<std::uint64_t> NumberedTempDirectory(const std::filesystem::path& folder);

// "<stem> - <date stamp>", the name of the report and of the JUnit file without extension.
std::string LogFileName(std::string_view stem, std::string_view dateStamp);

// "<log file name>.html" and "<log file name>.xml", in the log directory.
std::string ReportFileName(std::string_view logFileName);
std::string JUnitFileName(std::string_view logFileName);

// True for a file with the report's extension.
bool HasReportExtension(const std::filesystem::path& file);

// "Test.<n>.html", the fragment of the record at position n (from 1).
std::string FragmentFileName(std::uint64_t position);

// The n of a fragment's file name: exactly the names FragmentFileName makes ("Test.", the
// decimal digits of an n > 0 without leading zero, ".html"), nothing for any other name.
std::optional<std::uint64_t> FragmentPosition(std::string_view fileName) noexcept;

// "Recovered.<name>.html": a file that a recovery writes into the temporary directory for
// its own use. No fragment has such a name.
std::string RecoveryWorkFileName(std::string_view name);

// True for exactly the names that a run or its recovery gives the files of its temporary
// directory: the journal, the locks, the fragments and the recovery's work files.
bool IsRunFileName(std::string_view fileName) noexcept;

// `directory`, the platform's separator and `name`, as narrow text.
std::string JoinPath(std::string_view directory, std::string_view name);

} // namespace testreport::layout
