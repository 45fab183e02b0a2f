// What a folder on disk is to a recovery: whether its temporary directory holds a run of this
// library, and whether an output that a run writes is whole. Folders on disk are anyone's
// data, so nothing here follows a link.
#pragma once

#include <testreport/TestSuiteLog.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace testreport::recovery
{

// The last bytes of a finished JUnit file.
inline constexpr std::string_view kJUnitTail = "</testsuites>\n";

// What `folder` is, links not followed. A folder is a run only when its temporary directory
// is a real directory that holds the journal or the lock, or a fragment, as regular files.
CTestSuiteLog::RunFolder KindOfRunFolder(const std::filesystem::path& folder);

// The text of the run's lock file when it is a regular file; empty otherwise.
std::string LockFileText(const std::filesystem::path& temp);

// True when the regular file (not a link) ends with `tail`.
bool FileEndsWith(const std::filesystem::path& file, std::string_view tail);

} // namespace testreport::recovery
