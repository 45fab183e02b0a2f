// The C interface on Windows: names and paths go in and come out as UTF-8 while the C++
// API takes them in the code page of the file functions; a character that code page cannot
// hold is TR_ECONVERT with the system's text.
#include "windows/WindowsTestHelpers.h"

#include <testreport/testreport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

using testsupport::DocumentsRedirect;
using testsupport::OemFileApis;
using testsupport::TempDir;
using testsupport::UniqueName;
using testsupport::Utf8;

namespace
{

std::string SuiteText(int (*read)(char*, size_t, size_t*, const tr_suite*), const tr_suite* suite)
{
    size_t length = 0;
    EXPECT_EQ(TR_OK, read(nullptr, 0, &length, suite));
    std::string text(length + 1, '\0');
    EXPECT_EQ(TR_OK, read(text.data(), text.size(), &length, suite));
    text.resize(length);
    return text;
}

class CapiCodePage : public ::testing::Test
{
protected:
    void SetUp() override { tr_cleanup(); }
    void TearDown() override { tr_cleanup(); }
};

} // namespace

TEST_F(CapiCodePage, NamesAndPathsAreUtf8OnBothSidesOfTheCodePage)
{
    // U+03A3 exists in OEM 437 and not in ANSI 1252; U+20AC the other way round.
    const struct
    {
        const char* what;
        bool oem;
        const char* folderUtf8;
        const wchar_t* folderWide;
        bool representable;
    } cases[] = {
        {"ANSI, a character ANSI has", false, "F\xE2\x82\xAC", L"F\u20ac", true},
        {"ANSI, a character only OEM has", false, "F\xCE\xA3", L"F\u03a3", false},
        {"OEM, a character OEM has", true, "F\xCE\xA3", L"F\u03a3", true},
        {"OEM, a character only ANSI has", true, "F\xE2\x82\xAC", L"F\u20ac", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const std::filesystem::path documents = temp.path() / "Documents";
        std::filesystem::create_directories(documents);
        DocumentsRedirect redirect(documents);
        std::optional<OemFileApis> oem;
        if (c.oem)
            oem.emplace();
        const std::string subPath = UniqueName("capi");

        tr_suite* suite = nullptr;
        const int result =
            tr_suite_create(&suite, "Log", subPath.c_str(), c.folderUtf8, 1, nullptr);
        if (!c.representable)
        {
            EXPECT_EQ(TR_ECONVERT, result);
            EXPECT_EQ(nullptr, suite);
            EXPECT_EQ(std::system_category().message(ERROR_NO_UNICODE_TRANSLATION),
                      std::string(tr_last_error()));
            tr_cleanup();
            continue;
        }
        ASSERT_EQ(TR_OK, result) << tr_last_error();
        const std::filesystem::path stem = documents / "Ombrel Test Suite" / "ZK Reports";
        const std::string stamp = SuiteText(tr_suite_log_file_name_date_stamp, suite);
        const std::filesystem::path logDirectory = stem / c.folderWide / subPath / stamp;
        EXPECT_EQ(Utf8(logDirectory.native()), SuiteText(tr_suite_log_directory, suite));
        EXPECT_EQ(Utf8(stem.native()), std::string(
                                           []
                                           {
                                               char buffer[1024] = {};
                                               size_t length = 0;
                                               tr_stem_directory(buffer, sizeof buffer, &length);
                                               return std::string(buffer);
                                           }()));

        // The fragment files are opened by the C runtime by narrow name; under Wine that
        // open fails (TR_EIO) after SetFileApisToOEM when the path holds a non-ASCII
        // character, so records are written here with the ANSI file functions only.
        if (c.oem)
        {
            tr_suite_free(suite);
            tr_cleanup();
            continue;
        }
        int index = 0;
        ASSERT_EQ(TR_OK, tr_suite_add_test(&index, suite, "T")) << tr_last_error();
        ASSERT_EQ(TR_OK, tr_test_close(suite, index));
        ASSERT_EQ(TR_OK, tr_suite_create_report(suite)) << tr_last_error();
        const std::string report = SuiteText(tr_suite_report_path, suite);
        EXPECT_EQ(Utf8((logDirectory / ("Log - " + stamp + ".html")).native()), report);
        EXPECT_TRUE(std::filesystem::is_regular_file(logDirectory / ("Log - " + stamp + ".html")));
        tr_suite_free(suite);
        tr_cleanup();
    }
}
