// ZkCopyFile: copying a file into a directory under its own name, and both ways of
// reporting a failure.
#include "support/Sandbox.h"

#include <baseutil/Exceptions.h>
#include <baseutil/FileCopy.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using testsupport::ReadFileBytes;
using testsupport::TempDir;

namespace
{

// Runs ZkCopyFile on real files in a temporary directory, filled through WriteBytes and read back
// through ReadFileBytes. A copy is judged by the returned path and by the bytes found at the
// destination. Failure is provoked by a missing source or a missing destination directory, and
// each case runs in both reporting modes: one must throw, the other must return no value.
void WriteBytes(const std::filesystem::path& file, const std::string& bytes)
{
    // Binary mode keeps line ends as given, where a text stream on Windows would write \n as \r\n.
    // The destructor closes the file on return, so the content is flushed before a copy reads it.
    std::ofstream out(file, std::ios::binary);
    out << bytes;
}

// Bytes that a text-mode copy or a C-string copy would change.
const std::string kBinary =
    std::string("line\r\nnext\n\x1A", 12) + std::string(1, '\0') + "\xFF\xFE tail";

} // namespace

TEST(ZkCopyFile, CopiesTheBytesUnderTheSourceNameAndReturnsTheDestination)
{
    TempDir dir;
    // The source lies two levels deep, so the destination shows that only the file's own name is
    // kept and not the directories above it.
    const std::filesystem::path sourceDir = dir.path() / "from" / "nested";
    const std::filesystem::path destinationDir = dir.path() / "to";
    std::filesystem::create_directories(sourceDir);
    std::filesystem::create_directories(destinationDir);
    WriteBytes(sourceDir / "data.bin", kBinary);

    const std::optional<CSafeString> copied =
        ZkCopyFile((sourceDir / "data.bin").string(), destinationDir.string(), COPY_FAIL_THROW);

    // These two checks must stop the test: the next line builds a std::string from the pointer,
    // which is undefined for null.
    ASSERT_TRUE(copied.has_value());
    ASSERT_NE(copied->get(), nullptr);
    EXPECT_EQ(std::string(copied->get()), (destinationDir / "data.bin").string());
    EXPECT_EQ(ReadFileBytes(destinationDir / "data.bin"), kBinary);
    EXPECT_EQ(ReadFileBytes(sourceDir / "data.bin"), kBinary);
}

TEST(ZkCopyFile, ReplacesAFileOfTheSameName)
{
    const ECopyFailType types[] = {COPY_FAIL_THROW, COPY_FAIL_RETURN_EMPTY};
    for (ECopyFailType type : types)
    {
        SCOPED_TRACE(type);
        TempDir dir;
        const std::filesystem::path destinationDir = dir.path() / "to";
        std::filesystem::create_directories(destinationDir);
        WriteBytes(dir.path() / "report.vif", "new");
        // The old content is the longer one, so an overwrite without truncation would leave its
        // tail behind the three new bytes.
        WriteBytes(destinationDir / "report.vif", "old content, much longer than the new one");

        const std::optional<CSafeString> copied =
            ZkCopyFile((dir.path() / "report.vif").string(), destinationDir.string(), type);

        ASSERT_TRUE(copied.has_value());
        EXPECT_EQ(std::string(copied->get()), (destinationDir / "report.vif").string());
        EXPECT_EQ(ReadFileBytes(destinationDir / "report.vif"), "new");
    }
}

TEST(ZkCopyFile, FailureThrowsNamingTheSourceOrReturnsEmpty)
{
    const struct
    {
        const char* what;
        bool sourceExists;
        bool destinationExists;
    } cases[] = {
        {"missing source", false, true},
        {"missing destination directory", true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::filesystem::path source = dir.path() / "input.txt";
        const std::filesystem::path destinationDir = dir.path() / "to";
        if (c.sourceExists)
            WriteBytes(source, "content");
        if (c.destinationExists)
            std::filesystem::create_directories(destinationDir);

        try
        {
            ZkCopyFile(source.string(), destinationDir.string(), COPY_FAIL_THROW);
            // Reached only when the call returns; without this line a missing throw would pass
            // unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const CZKRunTimeException& failure)
        {
            EXPECT_NE(std::string(failure.what()).find(source.string()), std::string::npos)
                << failure.what();
        }

        std::optional<CSafeString> result;
        EXPECT_NO_THROW(
            result = ZkCopyFile(source.string(), destinationDir.string(), COPY_FAIL_RETURN_EMPTY));
        EXPECT_FALSE(result.has_value());
        // For the missing source this shows that no empty file is left in the existing directory.
        EXPECT_FALSE(std::filesystem::exists(destinationDir / "input.txt"));
    }
}
