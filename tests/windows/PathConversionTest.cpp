// Narrow names and wide paths: the code page of the file functions (ANSI, or OEM after
// SetFileApisToOEM) in both directions, strict, and the construction failures that carry
// a Documents folder or a path the code page cannot hold.
#include "suitelog/SameSecondRun.h"
#include "windows/WindowsTestHelpers.h"

#include <baseutil/Exceptions.h>
#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <system_error>

using testsupport::DocumentsRedirect;
using testsupport::OemFileApis;
using testsupport::TempDir;
using testsupport::UniqueName;
using windowstest::Narrow;

namespace
{

// U+03A3 exists in OEM 437 and not in ANSI 1252; U+20AC the other way round.
const wchar_t kSigma[] = L"\u03a3";
const wchar_t kEuro[] = L"\u20ac";

struct CodePageCase
{
    const char* what;
    bool oem;
    const wchar_t* character;
    bool representable;
};

// A Documents folder of this test's own, with `character` in its name.
class RedirectedDocuments
{
public:
    explicit RedirectedDocuments(const wchar_t* character)
        : m_Folder(m_Temp.path() / (L"docs-" + std::wstring(character))), m_Redirect(MakeFolder())
    {
    }

    const std::filesystem::path& folder() const { return m_Folder; }
    std::filesystem::path stem() const { return m_Folder / "Ombrel Test Suite" / "ZK Reports"; }

private:
    const std::filesystem::path& MakeFolder()
    {
        std::filesystem::create_directories(m_Folder);
        return m_Folder;
    }

    TempDir m_Temp;
    std::filesystem::path m_Folder;
    DocumentsRedirect m_Redirect;
};

// The stem directory is process-wide; each test here starts and ends without one.
class PathConversion : public ::testing::Test
{
protected:
    void SetUp() override { CTestSuiteLog::TestSuiteLogCleanup(); }
    void TearDown() override { CTestSuiteLog::TestSuiteLogCleanup(); }
};

} // namespace

TEST_F(PathConversion, DocumentsFolderMustBeRepresentableInTheFileCodePage)
{
    const CodePageCase cases[] = {
        {"ANSI, a character only OEM has", false, kSigma, false},
        {"ANSI, a character ANSI has", false, kEuro, true},
        {"OEM, a character OEM has", true, kSigma, true},
        {"OEM, a character only ANSI has", true, kEuro, false},
    };
    for (const CodePageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RedirectedDocuments documents(c.character);
        std::optional<OemFileApis> oem;
        if (c.oem)
            oem.emplace();
        const std::string subPath = UniqueName("conversion");
        if (!c.representable)
        {
            try
            {
                CTestSuiteLog suite("Log", subPath.c_str(), nullptr, true, nullptr);
                ADD_FAILURE() << "construction succeeded";
            }
            catch (const std::system_error& error)
            {
                EXPECT_EQ(error.code().value(), ERROR_NO_UNICODE_TRANSLATION);
                EXPECT_EQ(error.code().category(), std::system_category());
                // The system's text, as the C++ runtime gives it (without a final full stop).
                const std::string text = testsupport::SystemMessage(ERROR_NO_UNICODE_TRANSLATION);
                EXPECT_EQ(std::string(error.what()),
                          std::system_category().message(ERROR_NO_UNICODE_TRANSLATION));
                EXPECT_EQ(text.compare(0, std::strlen(error.what()), error.what()), 0) << text;
                EXPECT_FALSE(text.empty());
            }
            // The stem directory was recorded before the failing conversion.
            ASSERT_NE(CTestSuiteLog::GetStemDirectory(), nullptr);
            EXPECT_EQ(std::string(CTestSuiteLog::GetStemDirectory()),
                      testsupport::Utf8(documents.stem().native()));
            EXPECT_FALSE(std::filesystem::exists(documents.stem()));
        }
        else
        {
            CTestSuiteLog suite("Log", subPath.c_str(), nullptr, true, nullptr);
            const std::filesystem::path logDirectory =
                documents.stem() / subPath / suite.GetLogFileNameDateStamp();
            EXPECT_EQ(std::string(suite.GetLogDirectoryName()), Narrow(logDirectory));
            EXPECT_TRUE(std::filesystem::is_directory(logDirectory / "temp"));
            EXPECT_EQ(std::string(CTestSuiteLog::GetStemDirectory()),
                      testsupport::Utf8(documents.stem().native()));
        }
        CTestSuiteLog::TestSuiteLogCleanup();
    }
}

// The same narrow bytes name different folders in the two code pages.
TEST_F(PathConversion, NarrowNamesAreReadInTheCodePageOfTheFileFunctions)
{
    const struct
    {
        const char* what;
        bool oem;
        const char* folderName;
        const char* subPath;
        const wchar_t* folderLevel;
        const wchar_t* subPathLevel;
    } cases[] = {
        {"ANSI", false, "F\xE4", "S\x81", L"F\u00e4", L"S\u0081"},
        {"OEM", true, "F\xE4", "S\x81", L"F\u03a3", L"S\u00fc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RedirectedDocuments documents(L"plain");
        std::optional<OemFileApis> oem;
        if (c.oem)
            oem.emplace();
        const std::string unique = UniqueName("bytes");
        const std::string subPath = unique + "\\" + c.subPath;
        CTestSuiteLog suite("Log", subPath.c_str(), c.folderName, true, nullptr);
        const std::filesystem::path logDirectory = documents.stem() / c.folderLevel / unique /
                                                   c.subPathLevel / suite.GetLogFileNameDateStamp();
        EXPECT_TRUE(std::filesystem::is_directory(logDirectory / "temp"));
        // The narrow text of the path gives back the bytes that came in.
        EXPECT_EQ(std::string(suite.GetLogDirectoryName()),
                  Narrow(documents.stem()) + "\\" + c.folderName + "\\" + subPath + "\\" +
                      suite.GetLogFileNameDateStamp());
    }
}

TEST_F(PathConversion, DocumentsLookupFailureCarriesTheSignedStatus)
{
    TempDir temp;
    const std::filesystem::path missing = temp.path() / "no such folder";
    DocumentsRedirect redirect(missing);
    HRESULT expected = S_OK;
    testsupport::KnownDocumentsFolder(expected);
    ASSERT_LT(expected, 0);
    try
    {
        CTestSuiteLog suite("Log", "Sub", nullptr, true, nullptr);
        ADD_FAILURE() << "construction succeeded";
    }
    catch (const CZKRunTimeException& error)
    {
        ADD_FAILURE() << "temporary-directory failure: " << error.what();
    }
    catch (const CZKException& error)
    {
        EXPECT_EQ(std::string(error.what()), "Can't retrieve Documents folder path.  Status = " +
                                                 std::to_string(static_cast<long>(expected)));
    }
    EXPECT_EQ(CTestSuiteLog::GetStemDirectory(), nullptr);
}

// The message holds the log directory as the narrow text that GetLogDirectoryName gives, in
// the code page of the file functions, whole: the application shows it in that code page.
TEST_F(PathConversion, TemporaryDirectoryFailureNamesTheLogDirectoryAsItsNarrowName)
{
    const CodePageCase cases[] = {
        {"ANSI", false, kEuro, true},
        {"OEM", true, kSigma, true},
    };
    for (const CodePageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        RedirectedDocuments documents(c.character);
        std::optional<OemFileApis> oem;
        if (c.oem)
            oem.emplace();
        std::filesystem::create_directories(documents.stem());
        const std::string blocker = UniqueName("blocker");
        {
            std::FILE* file = _wfopen((documents.stem() / blocker).c_str(), L"w");
            ASSERT_NE(file, nullptr);
            std::fclose(file);
        }
        try
        {
            CTestSuiteLog suite("Log", "Sub", blocker.c_str(), true, nullptr);
            ADD_FAILURE() << "construction succeeded";
        }
        catch (const CZKRunTimeException& error)
        {
            const std::string message = error.what();
            const std::string prefix = "Error creating temporary log directory: " +
                                       Narrow(documents.stem() / blocker / "Sub") + "\\";
            const std::string tail = ".\nError code: " + std::to_string(ERROR_ALREADY_EXISTS) +
                                     " (" + testsupport::SystemMessage(ERROR_ALREADY_EXISTS) + ")";
            const std::size_t stampLength = 19; // "%Y-%m-%d %H-%M-%S"
            ASSERT_GT(message.size(), prefix.size() + stampLength) << message;
            const std::string stamp = message.substr(prefix.size(), stampLength);
            EXPECT_TRUE(std::regex_match(
                stamp, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2}")))
                << stamp;
            EXPECT_EQ(message, prefix + stamp + tail);
        }
    }
}

// A run of the same second that finds an earlier run's report where its own would go takes
// the names " (2)", with the platform's separator.
TEST_F(PathConversion, RunAfterAFinishedRunOfTheSameSecondTakesTheSuffixTwo)
{
    testsupport::DocumentsSandbox sandbox;
    const auto collision = suitetest::RunTwiceInOneSecond(sandbox.uniqueSubPath());
    ASSERT_TRUE(collision.has_value());
    EXPECT_EQ(collision->firstLogFile + " (2)", collision->secondLogFile);
    EXPECT_EQ(collision->logDirectory + "\\temp (2)", collision->secondTemp);
}
