// The suite's date stamp as the JUnit file's timestamp attribute, for real dates only.
#include "junit/IsoTimestamp.h"

#include "suitelog/RunLayout.h"

namespace testreport::junit
{

std::string IsoTimestamp(std::string_view stamp)
{
    // A date stamp of the run's layout, narrowed to what an XML Schema dateTime holds: no
    // year 0000 and no leap second.
    if (!layout::IsDateStamp(stamp) || stamp.substr(0, 4) == "0000" || stamp.substr(17, 2) == "60")
        return {};
    std::string iso(stamp);
    iso[10] = 'T';
    iso[13] = ':';
    iso[16] = ':';
    return iso;
}

} // namespace testreport::junit
