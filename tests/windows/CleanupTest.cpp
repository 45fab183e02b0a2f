// Clean-up and file copy on Windows: an open fragment file cannot be removed, and a copy
// into the log directory replaces a file of the same name.
#include "windows/WindowsTestHelpers.h"

#include <baseutil/Exceptions.h>
#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using testsupport::DocumentsSandbox;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using windowstest::Narrow;
using windowstest::PathOf;

namespace
{

// Opening without append mode empties an existing file first, so nothing of a longer old content
// stays behind the new bytes. Binary mode keeps the bytes as given, with no line end translation,
// for the later byte comparison.
void WriteFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

} // namespace

TEST(WindowsCleanup, OpenFragmentFileStaysWithoutAnException)
{
    DocumentsSandbox sandbox;
    CTestSuiteLog suite("Cleanup", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    suite.AddTestLog("Open");
    CTestLog* test = suite.CurrentTestLog();
    test->Write(TS_INFO, "kept");
    // Both paths are taken while the record is open, because the checks below still need the
    // folder's path after the folder itself is gone.
    const std::filesystem::path fragment = PathOf(test->TestFileName());
    const std::filesystem::path temp = fragment.parent_path();

    EXPECT_NO_THROW(suite.AttemptDeleteTempFiles());
    EXPECT_TRUE(std::filesystem::is_regular_file(fragment));
    // A direct delete shows why the file stayed: the open record still holds it. GetLastError has
    // to be read right after this call, before another system call can overwrite the code.
    EXPECT_FALSE(::DeleteFileW(fragment.c_str()));
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    // The failed removal must leave the record usable, so a second write goes to the same open
    // file.
    EXPECT_NO_THROW(test->Write(TS_INFO, "still open"));

    // Closing releases the file, so the second attempt removes the fragment and its folder. The
    // log directory above must survive.
    test->Close();
    suite.AttemptDeleteTempFiles();
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(std::filesystem::is_directory(temp.parent_path()));
}

TEST(WindowsCleanup, CopyToLogDirReplacesAFileOfTheSameName)
{
    DocumentsSandbox sandbox;
    TempDir sources;
    CTestSuiteLog suite("Copy", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    const std::string logDirectory = suite.GetLogDirectoryName();
    const struct
    {
        const char* what;
        char separator;
    } cases[] = {{"backslashes", '\\'}, {"slashes", '/'}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(sources.path() / "unit.vif", std::string("new ") + c.what);
        // Reset in each round, since the first round leaves its own copy here. The old text has 22
        // characters and "new slashes" has 11, so a copy that overwrote without truncating would
        // leave a tail and fail the byte comparison.
        WriteFile(PathOf(logDirectory + "\\unit.vif"), "old and longer content");
        std::string source = Narrow(sources.path()) + c.separator + "unit.vif";
        // Turns every separator in the source path, not just the last one, so the file name has to
        // be found with no backslash present. The expected target keeps its backslash in both
        // rounds.
        if (c.separator == '/')
            std::replace(source.begin(), source.end(), '\\', '/');

        const std::optional<CSafeString> copied =
            suite.CopyToLogDir(basic_sv_wrap<char>(source.c_str()), COPY_FAIL_THROW);
        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(std::string(copied->get()), logDirectory + "\\unit.vif");
        EXPECT_EQ(ReadFileBytes(PathOf(logDirectory + "\\unit.vif")), std::string("new ") + c.what);
    }
}

TEST(WindowsCleanup, FailedCopyGivesTheSystemReason)
{
    DocumentsSandbox sandbox;
    TempDir sources;
    CTestSuiteLog suite("Copy", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    // The folder exists and only the file is absent, which makes the system report
    // ERROR_FILE_NOT_FOUND rather than a missing path.
    const std::string missing = Narrow(sources.path()) + "\\missing.vif";

    EXPECT_FALSE(suite.CopyToLogDir(basic_sv_wrap<char>(missing.c_str()), COPY_FAIL_RETURN_EMPTY)
                     .has_value());
    try
    {
        suite.CopyToLogDir(basic_sv_wrap<char>(missing.c_str()), COPY_FAIL_THROW);
        ADD_FAILURE() << "no exception";
    }
    catch (const CZKRunTimeException& error)
    {
        const std::string reason = testsupport::SystemMessage(ERROR_FILE_NOT_FOUND);
        const std::string message = error.what();
        // Only the end of the message is compared. Without this check a message shorter than the
        // reason would make the unsigned subtraction wrap, and substr would throw
        // std::out_of_range.
        ASSERT_GE(message.size(), reason.size());
        EXPECT_EQ(message.substr(message.size() - reason.size()), reason) << message;
    }
}

// Whichever fragment is held open, every other one is removed: the removal goes on past
// an entry that cannot be removed.
TEST(WindowsCleanup, EveryFragmentButTheOpenOneIsRemoved)
{
    constexpr int kFragments = 4;
    // Holding each of the four in turn puts the undeletable entry at every position, whatever
    // order the folder is listed in.
    for (int open = 1; open <= kFragments; ++open)
    {
        SCOPED_TRACE("open fragment " + std::to_string(open));
        DocumentsSandbox sandbox;
        CTestSuiteLog suite("Cleanup", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
        std::filesystem::path kept;
        for (int i = 1; i <= kFragments; ++i)
        {
            suite.AddTestLog("T");
            suite.CurrentTestLog()->Write(TS_INFO, "x");
            suite.CurrentTestLog()->Close();
            // Must be read before the next AddTestLog makes another record current. With open at
            // 2, this keeps the path of the second fragment.
            if (i == open)
                kept = PathOf(suite.CurrentTestLog()->TestFileName());
        }
        const std::filesystem::path temp = kept.parent_path();
        // The record is already closed, so this handle alone blocks removal: the C runtime opens
        // files without sharing delete access.
        std::FILE* holder = _wfopen(kept.c_str(), L"r");
        ASSERT_NE(holder, nullptr);

        EXPECT_NO_THROW(suite.AttemptDeleteTempFiles());
        std::vector<std::filesystem::path> left;
        for (const auto& entry : std::filesystem::directory_iterator(temp))
            left.push_back(entry.path());
        // Fatal on a mismatch, because front() on an empty vector is undefined.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left.front(), kept);

        std::fclose(holder);
        suite.AttemptDeleteTempFiles();
        EXPECT_FALSE(std::filesystem::exists(temp));
    }
}
