// POSIX: a failed copy's message names the source and gives the system's reason, the
// text of the errno value that the copy failed with.
#include "support/Sandbox.h"

#include <baseutil/Exceptions.h>
#include <baseutil/FileCopy.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

// Runs each table row in its own folder: sets up one cause of failure, copies in throwing mode and
// compares the whole exception text, source path and errno text included.
TEST(PosixFileCopy, FailureMessageEndsWithTheSystemReason)
{
    const struct
    {
        const char* what;
        bool sourceExists;
        bool destinationIsAFile;
        int error;
    } cases[] = {
        {"missing source", false, false, ENOENT},
        {"destination folder is a file", true, true, ENOTDIR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder per row, since the first row leaves "to" as a directory and the second
        // needs a file there.
        testsupport::TempDir dir;
        const std::string source = (dir.path() / "input.txt").string();
        const std::filesystem::path destination = dir.path() / "to";
        if (c.sourceExists)
            std::ofstream(source) << "content";
        // A regular file where a folder is expected gives ENOTDIR; otherwise the folder exists,
        // leaving the missing source as the only cause.
        if (c.destinationIsAFile)
            std::ofstream(destination) << "";
        else
            std::filesystem::create_directory(destination);
        try
        {
            ZkCopyFile(source, destination.string(), COPY_FAIL_THROW);
            // Without this, a copy that throws nothing would pass unnoticed.
            ADD_FAILURE() << "no exception";
        }
        catch (const CZKRunTimeException& failure)
        {
            EXPECT_EQ(std::string(failure.what()),
                      "Cannot copy file " + source + ": " + std::strerror(c.error));
        }
    }
}
