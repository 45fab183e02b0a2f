// The Windows services behind the report head: the computer and user names, and times
// formatted in the C locale whatever locale the application has set.
#include "windows/WindowsTestHelpers.h"

#include <baseutil/TimeFormat.h>
#include <testreport/TestSuiteLog.h>

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <string>

using testsupport::DocumentsSandbox;
using testsupport::ReadFileBytes;
using testsupport::SplitLines;
using windowstest::ReportPathOf;
using windowstest::TextOf;

namespace
{

// Sets the C runtime's locale for the whole process and restores it at the end.
class LocaleGuard
{
public:
    // Passing a null locale only queries the current one. The result is copied into a string at
    // once, because a later setlocale call may overwrite the storage it points to.
    explicit LocaleGuard(const char* locale) : m_Saved(std::setlocale(LC_ALL, nullptr))
    {
        // A null result means the runtime does not have this locale and the old one is still in
        // force; set() lets the test find out.
        m_Set = std::setlocale(LC_ALL, locale) != nullptr;
    }
    ~LocaleGuard() { std::setlocale(LC_ALL, m_Saved.c_str()); }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;

    bool set() const { return m_Set; }

private:
    std::string m_Saved;
    bool m_Set = false;
};

// Reads the fields as local time and turns them into ticks of 10,000,000 to the second, counted
// from the epoch of time_t.
ZkTimePoint LocalTimePoint(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out itself whether daylight saving time applies on that
    // date.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    return ZkTimePoint(ZkTimePoint::duration(static_cast<std::int64_t>(seconds) * 10000000));
}

std::string Row(const std::string& label, const std::string& value)
{
    return "\t<DIV><STRONG>" + label + "</STRONG>: " + value + "<BR></DIV>";
}

// Gives the whole line, so that it can be compared with Row(), or an empty string when no line
// starts with this label. The prefix here must stay the same as the one in Row().
std::string FindRow(const std::string& reportText, const std::string& label)
{
    const std::string start = "\t<DIV><STRONG>" + label + "</STRONG>: ";
    for (const std::string& line : SplitLines(reportText))
    {
        if (line.compare(0, start.size(), start) == 0)
            return line;
    }
    return std::string();
}

} // namespace

TEST(WindowsServices, WorkstationAndOperatorComeFromTheAnsiNameFunctions)
{
    char computer[16] = {};
    // In and out: the buffer's capacity goes in, the length of the name comes out.
    DWORD computerSize = sizeof computer;
    ASSERT_TRUE(::GetComputerNameA(computer, &computerSize));
    char user[51] = {};
    DWORD userSize = sizeof user;
    ::GetUserNameA(user, &userSize);

    DocumentsSandbox sandbox;
    CTestSuiteLog suite("Names", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    suite.CreateReportFile();
    const std::string report = TextOf(ReadFileBytes(ReportPathOf(suite)));
    EXPECT_EQ(FindRow(report, "WORKSTATION"), Row("WORKSTATION", computer));
    EXPECT_EQ(FindRow(report, "OPERATOR"), Row("OPERATOR", user));
    suite.AttemptDeleteTempFiles();
}

// Japanese names the weekdays, months and AM/PM differently; the texts stay the C locale's.
TEST(WindowsServices, TimesAreFormattedInTheCLocale)
{
    LocaleGuard japanese("Japanese_Japan.932");
    // Without the locale in force, the expectations below would hold trivially and prove nothing.
    ASSERT_TRUE(japanese.set());
    // 13:05:09 tests the 12-hour clock (01 PM); the morning's day 2 shows that the long date has
    // no leading zero.
    const ZkTimePoint afternoon = LocalTimePoint(2024, 5, 17, 13, 5, 9);
    const ZkTimePoint morning = LocalTimePoint(2024, 1, 2, 9, 5, 9);
    const struct
    {
        const char* format;
        ZkTimePoint time;
        const char* expected;
    } cases[] = {
        {"%I:%M:%S %p", afternoon, "01:05:09 PM"},
        {"%I:%M:%S %p", morning, "09:05:09 AM"},
        {"%#x", afternoon, "Friday, May 17, 2024"},
        {"%Y-%m-%d %H-%M-%S", afternoon, "2024-05-17 13-05-09"},
        {"%a %A %b %B %p", morning, "Tue Tuesday Jan January AM"},
        {"%c|%x|%X", afternoon, "05/17/24 13:05:09|05/17/24|13:05:09"},
        {"%#c", morning, "Tuesday, January 2, 2024 09:05:09"},
        {"100%% %p%%", afternoon, "100% PM%"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(std::string(TimeToString(c.format, c.time).get()), c.expected);
    }

    // The Japanese locale is still set while this report is written. Its time is not fixed, so
    // either half of the day is accepted, but only in the C locale's spelling.
    DocumentsSandbox sandbox;
    CTestSuiteLog suite("Time", sandbox.uniqueSubPath().c_str(), nullptr, true, nullptr);
    suite.CreateReportFile();
    const std::string time = FindRow(TextOf(ReadFileBytes(ReportPathOf(suite))), "TIME");
    EXPECT_TRUE(time.find(" AM<BR></DIV>") != std::string::npos ||
                time.find(" PM<BR></DIV>") != std::string::npos)
        << time;
    suite.AttemptDeleteTempFiles();
}
