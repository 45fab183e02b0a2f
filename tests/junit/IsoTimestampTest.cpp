// The JUnit file's timestamp: a date stamp becomes an XML Schema dateTime only when it is a
// real date and time of the stamp's form.
#include "junit/IsoTimestamp.h"

#include <gtest/gtest.h>

#include <string>

using testreport::junit::IsoTimestamp;

TEST(IsoTimestamp, OnlyARealDateAndTimeBecomesATimestamp)
{
    const struct
    {
        std::string stamp;
        std::string timestamp; // empty: no attribute
    } cases[] = {
        {"2024-05-17 14-03-09", "2024-05-17T14:03:09"},
        {"0001-01-01 00-00-00", "0001-01-01T00:00:00"},
        {"9999-12-31 23-59-59", "9999-12-31T23:59:59"},
        {"2024-02-29 12-00-00", "2024-02-29T12:00:00"}, // leap year
        {"2000-02-29 12-00-00", "2000-02-29T12:00:00"}, // divisible by 400
        {"2024-04-30 12-00-00", "2024-04-30T12:00:00"},
        // The right shape, not a date or not a time.
        {"2026-13-45 99-99-99", ""},
        {"0000-01-01 00-00-00", ""},
        {"2024-00-10 12-00-00", ""},
        {"2024-13-10 12-00-00", ""},
        {"2024-05-00 12-00-00", ""},
        {"2024-05-32 12-00-00", ""},
        {"2024-04-31 12-00-00", ""},
        {"2023-02-29 12-00-00", ""},
        {"1900-02-29 12-00-00", ""}, // divisible by 100, not by 400
        {"2024-05-17 24-00-00", ""},
        {"2024-05-17 23-60-00", ""},
        {"2024-05-17 23-59-60", ""},
        // Other shapes.
        {"", ""},
        {"2024-05-17 14-03-0", ""},
        {"2024-05-17 14-03-090", ""},
        {"2024-05-17T14:03:09", ""},
        {"2024/05/17 14-03-09", ""},
        {"2024-05-17 14-03-0x", ""},
        {"+024-05-17 14-03-09", ""},
        {"2024-05-17 14-03- 9", ""},
        {std::string("2024-05-17 14-03-0\0", 19), ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stamp);
        EXPECT_EQ(IsoTimestamp(c.stamp), c.timestamp);
    }
}
