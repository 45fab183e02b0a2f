// The environment switches: one reading of on, off and anything else, in any case.
#include "suitelog/Switches.h"

#include "support/Sandbox.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using testreport::ReadSwitch;
using testreport::SwitchValue;

// Sets one environment variable to each value of a table and checks both results of ReadSwitch,
// the returned SwitchValue and the text written through its pointer, with near misses such as "01"
// and " 1" expected as Other.
TEST(Switches, OnOffAndAnyOtherTextAreToldApart)
{
    const struct
    {
        std::optional<std::string> value;
        SwitchValue expected;
    } cases[] = {
        {std::nullopt, SwitchValue::Unset},
        {"", SwitchValue::Unset},
        {"0", SwitchValue::Off},
        {"false", SwitchValue::Off},
        {"OFF", SwitchValue::Off},
        {"No", SwitchValue::Off},
        {"1", SwitchValue::On},
        {"TRUE", SwitchValue::On},
        {"on", SwitchValue::On},
        {"Yes", SwitchValue::On},
        {"01", SwitchValue::Other},
        {" 1", SwitchValue::Other},
        {"nope", SwitchValue::Other},
        {"/ci/junit", SwitchValue::Other},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        // Lives for one row only, so the variable is put back before the next row sets it.
        testsupport::EnvGuard guard("ZK_TEST_SWITCH", c.value);
        std::string text;
        EXPECT_EQ(c.expected, ReadSwitch("ZK_TEST_SWITCH", &text));
        // An unset variable must give an empty text, just as an empty one does.
        EXPECT_EQ(c.value.value_or(""), text);
    }
}
