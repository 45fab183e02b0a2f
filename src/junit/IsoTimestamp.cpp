// The suite's date stamp as the JUnit file's timestamp attribute, for real dates only.
#include "junit/IsoTimestamp.h"

#include <cstddef>

namespace testreport::junit
{

namespace
{

constexpr std::string_view kShape = "dddd-dd-dd dd-dd-dd";

// The number of the digits at [at, at + count); the shape has been checked.
int Number(std::string_view stamp, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i)
        value = value * 10 + (stamp[i] - '0');
    return value;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool HasShape(std::string_view stamp)
{
    if (stamp.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i)
    {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        if (kShape[i] == 'd' ? !digit : stamp[i] != kShape[i])
            return false;
    }
    return true;
}

} // namespace

std::string IsoTimestamp(std::string_view stamp)
{
    if (!HasShape(stamp))
        return {};
    const int year = Number(stamp, 0, 4);
    const int month = Number(stamp, 5, 2);
    const int day = Number(stamp, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        Number(stamp, 11, 2) > 23 || Number(stamp, 14, 2) > 59 || Number(stamp, 17, 2) > 59)
        return {};
    std::string iso(stamp);
    iso[10] = 'T';
    iso[13] = ':';
    iso[16] = ':';
    return iso;
}

} // namespace testreport::junit
