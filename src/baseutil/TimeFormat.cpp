// Formatting time points as local time; "%#x" is expanded to the English long date here,
// the rest goes to strftime in the C locale.
#include <baseutil/TimeFormat.h>

#include "platform/CLocaleNames.h"
#include "platform/platform.h"

#include <ctime>
#include <string>
#include <vector>

namespace platform = testreport::platform;

namespace
{

std::time_t ToTimeT(ZkTimePoint time)
{
    std::int64_t ticks = time.time_since_epoch().count();
    std::int64_t seconds = ticks / kZkTicksPerSecond;
    if (ticks % kZkTicksPerSecond < 0)
        --seconds; // floor, so that times before the epoch keep their second
    return static_cast<std::time_t>(seconds);
}

std::string LongDate(const std::tm& local)
{
    std::string date;
    if (local.tm_wday >= 0 && local.tm_wday < 7)
        date += platform::kWeekdayNames[local.tm_wday];
    date += ", ";
    if (local.tm_mon >= 0 && local.tm_mon < 12)
        date += platform::kMonthNames[local.tm_mon];
    date += ' ';
    date += std::to_string(local.tm_mday);
    date += ", ";
    date += std::to_string(local.tm_year + 1900);
    return date;
}

// "%#x" becomes the long date, with any '%' in it doubled; other conversions stay.
std::string ExpandLongDate(const char* format, const std::tm& local)
{
    std::string expanded;
    for (const char* p = format; *p; ++p)
    {
        if (p[0] == '%' && p[1] == '%')
        {
            expanded += "%%";
            ++p;
        }
        else if (p[0] == '%' && p[1] == '#' && p[2] == 'x')
        {
            expanded += LongDate(local);
            p += 2;
        }
        else
        {
            expanded += *p;
        }
    }
    return expanded;
}

CSafeString Format(const std::string& format, const std::tm& local)
{
    if (format.empty())
        return CSafeString(basic_sv_wrap<char>("", 0));
    std::vector<char> buffer(format.size() * 4 + 64);
    for (;;)
    {
        std::size_t written =
            platform::FormatTimeInCLocale(buffer.data(), buffer.size(), format.c_str(), local);
        if (written > 0 || buffer.size() > format.size() * 64 + 4096)
            return CSafeString(basic_sv_wrap<char>(buffer.data(), written));
        buffer.resize(buffer.size() * 4);
    }
}

} // namespace

CSafeString TimeToString(const char* format, ZkTimePoint time)
{
    std::tm local{};
    if (platform::LocalTime(ToTimeT(time), local))
        return CSafeString(basic_sv_wrap<char>("", 0));
    return Format(ExpandLongDate(format ? format : "", local), local);
}

CSafeString CurrentTimeToString(const char* format)
{
    return TimeToString(format, std::chrono::time_point_cast<ZkTimePoint::duration>(
                                    std::chrono::system_clock::now()));
}
