// The end of a suite log's life: removing the temporary files, destruction, the VIF file name
// and copying a file into the log directory.
#include "suitelog/ReportExpectations.h"
#include "suitelog/SuiteInspector.h"

#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace suitetest;

TEST(SuiteCleanup, AttemptDeleteTempFilesRemovesOnlyTheTemporaryDirectory)
{
    SuiteSite site;
    auto suite = site.Make();
    for (const char* name : {"One", "Two"})
    {
        suite->AddTestLog(name);
        suite->CurrentTestLog()->GenerateTempHeader();
        suite->CurrentTestLog()->Write(TS_INFO, "x");
        suite->CurrentTestLog()->Close();
    }
    ASSERT_TRUE(suite->CreateReportFile());
    const std::string report = testsupport::ReadFileBytes(ReportPath(*suite));

    suite->AttemptDeleteTempFiles();
    EXPECT_FALSE(fs::exists(TempDirectory(*suite)));
    EXPECT_TRUE(fs::is_directory(suite->GetLogDirectoryName()));
    EXPECT_EQ(report, testsupport::ReadFileBytes(ReportPath(*suite)));

    suite->AttemptDeleteTempFiles();
    EXPECT_FALSE(fs::exists(TempDirectory(*suite)));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(suite->GetLogDirectoryName()),
                               fs::directory_iterator()));
}

TEST(SuiteCleanup, DestructionClosesOpenRecordsAndDeletesNothing)
{
    SuiteSite site;
    fs::path logDirectory;
    fs::path closedFile;
    fs::path openFile;
    {
        auto suite = site.Make();
        logDirectory = suite->GetLogDirectoryName();
        suite->AddTestLog("Closed");
        suite->CurrentTestLog()->Write(TS_INFO, "closed");
        suite->CurrentTestLog()->Close();
        closedFile = suite->CurrentTestLog()->TestFileName();
        suite->AddTestLog("Open");
        suite->CurrentTestLog()->Write(TS_INFO, "open");
        openFile = suite->CurrentTestLog()->TestFileName();
        ASSERT_TRUE(suite->CreateReportFile());
        EXPECT_TRUE(testsupport::FileIsOpen(openFile));
        EXPECT_FALSE(testsupport::FileIsOpen(closedFile));
    }
    EXPECT_FALSE(testsupport::FileIsOpen(openFile));
    EXPECT_TRUE(fs::is_directory(logDirectory / "temp"));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(logDirectory), fs::directory_iterator()) - 1);
    EXPECT_EQ(testsupport::OnDisk(InfoLine("closed")), testsupport::ReadFileBytes(closedFile));
    EXPECT_EQ(testsupport::OnDisk(InfoLine("open")), testsupport::ReadFileBytes(openFile));
}

TEST(SuiteCleanup, VifFileNameIsStoredAndReturnedAsIndependentCopies)
{
    SuiteSite site;
    auto suite = site.Make();
    CSafeString initial = suite->VifFileName();
    EXPECT_EQ(nullptr, initial.get());
    EXPECT_TRUE(initial.empty());

    suite->VifFileName("device.vif");
    CSafeString first = suite->VifFileName();
    CSafeString second = suite->VifFileName();
    EXPECT_STREQ("device.vif", first.get());
    EXPECT_NE(first.get(), second.get());
    first.set("changed");
    EXPECT_STREQ("device.vif", second.get());
    EXPECT_STREQ("device.vif", suite->VifFileName().get());

    suite->VifFileName(std::string("other.vif"));
    EXPECT_STREQ("other.vif", suite->VifFileName().get());
    EXPECT_STREQ("device.vif", second.get());

    suite->VifFileName("");
    ASSERT_NE(nullptr, suite->VifFileName().get());
    EXPECT_STREQ("", suite->VifFileName().get());

    suite->VifFileName(static_cast<const char*>(nullptr));
    EXPECT_EQ(nullptr, suite->VifFileName().get());
    EXPECT_TRUE(suite->VifFileName().empty());
}

TEST(SuiteCleanup, CopyToLogDirCopiesIntoTheDateStampFolder)
{
    SuiteSite site;
    testsupport::TempDir source;
    const fs::path file = source.path() / "settings.vif";
    {
        // Every byte is written, the zero bytes too.
        const std::string bytes("line 1\r\nline 2\n\0binary\0end", 26);
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto suite = site.Make();
    std::optional<CSafeString> copied = suite->CopyToLogDir(file.string(), COPY_FAIL_THROW);
    ASSERT_TRUE(copied.has_value());
    const fs::path expected = fs::path(suite->GetLogDirectoryName()) / "settings.vif";
    ASSERT_NE(nullptr, copied->get());
    EXPECT_EQ(expected.string(), copied->get());
    EXPECT_EQ(std::string("line 1\r\nline 2\n\0binary\0end", 26),
              testsupport::ReadFileBytes(expected));
    EXPECT_FALSE(fs::exists(TempDirectory(*suite) / "settings.vif"));
    EXPECT_TRUE(fs::exists(file));
}

TEST(SuiteCleanup, CopyToLogDirOfAMissingSourceFollowsTheFailType)
{
    SuiteSite site;
    testsupport::TempDir source;
    const std::string missing = (source.path() / "missing.vif").string();
    auto suite = site.Make();

    EXPECT_THROW(suite->CopyToLogDir(missing, COPY_FAIL_THROW), CZKRunTimeException);
    std::optional<CSafeString> result;
    EXPECT_NO_THROW(result = suite->CopyToLogDir(missing, COPY_FAIL_RETURN_EMPTY));
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(fs::exists(fs::path(suite->GetLogDirectoryName()) / "missing.vif"));
}
