// TimeToString formats in the local time zone: the same instant reads differently once TZ
// names another zone.
#include "support/Sandbox.h"

#include <baseutil/TimeFormat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <optional>
#include <string>

namespace
{

// Sets TZ for one test and makes the C runtime read it; the old zone is back afterwards.
class TimeZone
{
public:
    explicit TimeZone(const char* zone) : m_Guard(std::in_place, "TZ", std::string(zone))
    {
        ::tzset();
    }
    ~TimeZone()
    {
        m_Guard.reset();
        ::tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<testsupport::EnvGuard> m_Guard;
};

// 2024-05-17 14:20:05 UTC, and 2024-05-18 02:30:00 UTC.
const ZkTimePoint kAfternoonUtc(std::chrono::seconds(1715955605));
const ZkTimePoint kEarlyNextDayUtc(std::chrono::seconds(1715999400));

std::string Text(const CSafeString& text)
{
    return std::string(static_cast<std::string_view>(text));
}

} // namespace

TEST(BaseUtilTimeZone, FormatsInTheLocalZone)
{
    const struct
    {
        const char* zone;
        ZkTimePoint time;
        const char* format;
        const char* text;
    } cases[] = {
        {"UTC0", kAfternoonUtc, "%Y-%m-%d %H-%M-%S", "2024-05-17 14-20-05"},
        {"UTC0", kAfternoonUtc, "%I:%M:%S %p", "02:20:05 PM"},
        {"UTC0", kAfternoonUtc, "%#x", "Friday, May 17, 2024"},
        {"UTC0", kEarlyNextDayUtc, "%#x", "Saturday, May 18, 2024"},
        // Eastern time with daylight saving: four hours behind UTC in May.
        {"EST5EDT,M3.2.0,M11.1.0", kAfternoonUtc, "%I:%M:%S %p", "10:20:05 AM"},
        {"EST5EDT,M3.2.0,M11.1.0", kEarlyNextDayUtc, "%#x", "Friday, May 17, 2024"},
        {"EST5EDT,M3.2.0,M11.1.0", kEarlyNextDayUtc, "%Y-%m-%d %H-%M-%S", "2024-05-17 22-30-00"},
        // Half-hour zone east of UTC.
        {"IST-5:30", kAfternoonUtc, "%I:%M:%S %p", "07:50:05 PM"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.zone) + " " + c.format);
        TimeZone zone(c.zone);
        EXPECT_EQ(Text(TimeToString(c.format, c.time)), c.text);
    }
}
