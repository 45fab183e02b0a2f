// TimeToString and CurrentTimeToString: local time in strftime conversions, and the
// English long date of "%#x". Expected texts are fixed by building the time points from
// local calendar fields, so they hold in every time zone.
#include <baseutil/TimeFormat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

namespace
{

// The time point of a local calendar time, plus `extraTicks` of 100 ns.
ZkTimePoint LocalTime(int year, int month, int day, int hour, int minute, int second,
                      std::int64_t extraTicks = 0)
{
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0: May 2024 is tm_year 124 and tm_mon 4.
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving time applies on that date; a
    // fixed 0 would shift summer times by an hour in zones that have it.
    fields.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&fields);
    // mktime reports failure as -1, which is also the time one second before the epoch, so that
    // one moment cannot be built here.
    EXPECT_NE(seconds, static_cast<std::time_t>(-1));
    // The ticks are added after the whole seconds: 9999999 of them make 0.9999999 s, the last step
    // before the next second.
    return ZkTimePoint(std::chrono::seconds(seconds)) + ZkTimePoint::duration(extraTicks);
}

std::string Text(const CSafeString& text)
{
    // Goes through the view, which is empty even for a string that holds no buffer; building from
    // a null get() would be undefined.
    return std::string(static_cast<std::string_view>(text));
}

// True when `text` has the shape of `pattern`, in which each '9' stands for any digit.
bool HasShape(const std::string& text, const std::string& pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i])
            return false;
    }
    return true;
}

std::string LocalNow(const char* format)
{
    // Takes the time without the code under test, to serve as a reference. The buffer has room for
    // 63 characters and its content is unspecified if strftime runs out of space, so formats must
    // stay short.
    const std::time_t now = std::time(nullptr);
    char text[64] = {};
    std::strftime(text, sizeof text, format, std::localtime(&now));
    return text;
}

} // namespace

TEST(TimeToString, LongDateIsEnglishWithoutLeadingZero)
{
    // The rows cover the twelve months and the seven weekdays, with days of one and two digits.
    // The one in 2042 lies past January 2038, where a signed 32-bit count of seconds ends.
    const struct
    {
        int year, month, day;
        const char* text;
    } cases[] = {
        {2024, 5, 17, "Friday, May 17, 2024"},
        {2024, 1, 1, "Monday, January 1, 2024"},
        {2024, 2, 29, "Thursday, February 29, 2024"},
        {2024, 3, 6, "Wednesday, March 6, 2024"},
        {2024, 4, 4, "Thursday, April 4, 2024"},
        {2024, 6, 1, "Saturday, June 1, 2024"},
        {2024, 7, 7, "Sunday, July 7, 2024"},
        {2024, 8, 15, "Thursday, August 15, 2024"},
        {2024, 9, 9, "Monday, September 9, 2024"},
        {2024, 10, 31, "Thursday, October 31, 2024"},
        {2024, 11, 9, "Saturday, November 9, 2024"},
        {2024, 12, 25, "Wednesday, December 25, 2024"},
        {1999, 8, 5, "Thursday, August 5, 1999"},
        {2000, 12, 31, "Sunday, December 31, 2000"},
        {2038, 1, 19, "Tuesday, January 19, 2038"},
        {2042, 1, 1, "Wednesday, January 1, 2042"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(TimeToString("%#x", LocalTime(c.year, c.month, c.day, 12, 0, 0))), c.text);
    }
}

TEST(TimeToString, LongDateIsTheLocalDateAtEitherEndOfTheDay)
{
    EXPECT_EQ(Text(TimeToString("%#x", LocalTime(2024, 5, 17, 0, 0, 0))), "Friday, May 17, 2024");
    // The last tick of the day: rounding up to the next second would turn this into Saturday, May
    // 18.
    EXPECT_EQ(Text(TimeToString("%#x", LocalTime(2024, 5, 17, 23, 59, 59, 9999999))),
              "Friday, May 17, 2024");
}

TEST(TimeToString, ConversionsAreStrftimesInTheCLocale)
{
    // On the 12-hour clock both midnight and noon print as 12, so 00:05:09 gives 12:05:09 AM and
    // 14:20:05 gives 02:20:05 PM. The long date must also work in the middle of a format, next to
    // ordinary conversions.
    const struct
    {
        const char* format;
        ZkTimePoint time;
        const char* text;
    } cases[] = {
        {"%I:%M:%S %p", LocalTime(2024, 5, 17, 14, 20, 5), "02:20:05 PM"},
        {"%I:%M:%S %p", LocalTime(2024, 5, 17, 0, 5, 9), "12:05:09 AM"},
        {"%I:%M:%S %p", LocalTime(2024, 5, 17, 12, 0, 0), "12:00:00 PM"},
        {"%I:%M:%S %p", LocalTime(2024, 5, 17, 23, 59, 59), "11:59:59 PM"},
        {"%I:%M:%S %p", LocalTime(2024, 5, 17, 9, 3, 7), "09:03:07 AM"},
        {"%Y-%m-%d %H-%M-%S", LocalTime(2024, 1, 2, 3, 4, 5), "2024-01-02 03-04-05"},
        {"%Y-%m-%d %H-%M-%S", LocalTime(2024, 12, 31, 23, 59, 59), "2024-12-31 23-59-59"},
        {"fraction truncated: %H:%M:%S", LocalTime(2024, 5, 17, 14, 20, 5, 9999999),
         "fraction truncated: 14:20:05"},
        {"%#x at %I:%M %p", LocalTime(2024, 5, 17, 14, 20, 5), "Friday, May 17, 2024 at 02:20 PM"},
        {"100%% %A %B", LocalTime(2024, 5, 17, 14, 20, 5), "100% Friday May"},
        {"no conversion", LocalTime(2024, 5, 17, 14, 20, 5), "no conversion"},
        {"", LocalTime(2024, 5, 17, 14, 20, 5), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Text(TimeToString(c.format, c.time)), c.text);
    }
}

TEST(TimeToString, LongResultIsNotCut)
{
    std::string format;
    std::string expected;
    // Each round adds 11 characters, 2200 in all. strftime returns 0 when its buffer is too small,
    // so the result has to come from one that is large enough.
    for (int i = 0; i < 200; ++i)
    {
        format += "%Y-%m-%d ";
        expected += "2024-05-17 ";
    }
    EXPECT_EQ(Text(TimeToString(format.c_str(), LocalTime(2024, 5, 17, 14, 20, 5))), expected);
}

TEST(CurrentTimeToString, FormatsThePresentLocalTime)
{
    const char* const format = "%Y-%m-%d %H-%M-%S";
    // Two reference readings enclose the call, so a second that passes in between does no harm.
    // The fields run from year to second at fixed width, which makes string order the same as time
    // order as long as the local clock is not set back meanwhile.
    const std::string before = LocalNow(format);
    const std::string now = Text(CurrentTimeToString(format));
    const std::string after = LocalNow(format);
    EXPECT_TRUE(HasShape(now, "9999-99-99 99-99-99")) << now;
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}
