// The English names of the days and months as the C locale writes them, in one table for
// the time formatting of the base utility library and for the platform layer's strftime
// stand-in. Header-only and without a system header: the base utility library links the
// platform layer, and this needs no link at all.
#pragma once

namespace testreport::platform
{

// Indexed by std::tm's tm_wday (0 is Sunday) and tm_mon (0 is January).
inline constexpr const char* kWeekdayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
inline constexpr const char* kMonthNames[] = {"January",   "February", "March",    "April",
                                              "May",       "June",     "July",     "August",
                                              "September", "October",  "November", "December"};

} // namespace testreport::platform
