// Switches that are only on or off: a value that is neither is read as unset and reported
// once per process and variable, through TakeSwitchNotices. (The C interface's
// tr_last_warning and the listener's line are checked in tests/faults, each in a process of
// its own: this binary holds the switches' own copy of the notices.)
#include "suitelog/Switches.h"

#include "support/Sandbox.h"

#include <testreport/SwitchNotices.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using testreport::SwitchIsOn;
using testreport::TakeSwitchNotices;

namespace
{

std::string NoticeText(const std::string& assignment, const char* stays)
{
    return assignment + " is neither on (1, true, on, yes) nor off (0, false, off, no): it stays " +
           stays;
}

class SwitchNotices : public ::testing::Test
{
protected:
    SwitchNotices() { testreport::ForgetSwitchNoticesForTesting(); }
    ~SwitchNotices() override { testreport::ForgetSwitchNoticesForTesting(); }
};

} // namespace

TEST_F(SwitchNotices, OnOffUnsetAndAnythingElseWithTheNoticeEachGives)
{
    const struct
    {
        std::optional<std::string> value;
        bool byDefault;
        bool expected;
        std::vector<std::string> notices;
    } cases[] = {
        {std::nullopt, true, true, {}},
        {std::nullopt, false, false, {}},
        {"", true, true, {}},
        {"Off", true, false, {}},
        {"no", true, false, {}},
        {"YES", false, true, {}},
        {"1", false, true, {}},
        {"maybe", true, true, {NoticeText("ZK_TEST_SWITCH=maybe", "on")}},
        {"2", false, false, {NoticeText("ZK_TEST_SWITCH=2", "off")}},
        {"on\nno", false, false, {NoticeText("ZK_TEST_SWITCH=on no", "off")}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        testreport::ForgetSwitchNoticesForTesting();
        testsupport::EnvGuard guard("ZK_TEST_SWITCH", c.value);
        EXPECT_EQ(c.expected, SwitchIsOn("ZK_TEST_SWITCH", c.byDefault));
        EXPECT_EQ(c.notices, TakeSwitchNotices());
        EXPECT_EQ(std::vector<std::string>{}, TakeSwitchNotices());
    }
}

// However often a variable is read and whatever it holds next, it is reported once; each
// variable is reported on its own, and each notice is handed out once.
TEST_F(SwitchNotices, EachVariableIsReportedOncePerProcess)
{
    testsupport::EnvGuard first("ZK_TEST_FIRST", "maybe");
    testsupport::EnvGuard second("ZK_TEST_SECOND", "sometimes");
    EXPECT_TRUE(SwitchIsOn("ZK_TEST_FIRST", true));
    EXPECT_TRUE(SwitchIsOn("ZK_TEST_FIRST", true));
    testsupport::SetEnv("ZK_TEST_FIRST", "perhaps");
    EXPECT_FALSE(SwitchIsOn("ZK_TEST_FIRST", false));
    EXPECT_FALSE(SwitchIsOn("ZK_TEST_SECOND", false));
    EXPECT_EQ((std::vector<std::string>{NoticeText("ZK_TEST_FIRST=maybe", "on"),
                                        NoticeText("ZK_TEST_SECOND=sometimes", "off")}),
              TakeSwitchNotices());
    EXPECT_FALSE(SwitchIsOn("ZK_TEST_SECOND", false));
    EXPECT_EQ(std::vector<std::string>{}, TakeSwitchNotices());
}
