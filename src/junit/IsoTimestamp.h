// The suite's date stamp as the JUnit file's timestamp attribute (an XML Schema dateTime).
#pragma once

#include <string>
#include <string_view>

namespace testreport::junit
{

// "2024-05-17 14-03-09" as "2024-05-17T14:03:09". Empty, and so no attribute, for a stamp of
// another form or one that is not a real date and time: years 0001 to 9999, months 1 to 12,
// days of the month in that year, hours 0 to 23, minutes and seconds 0 to 59. The stamp may
// come back from a journal on disk, and a consumer rejects a file whose timestamp is no date.
std::string IsoTimestamp(std::string_view stamp);

} // namespace testreport::junit
