// A GoogleTest program whose run writes the HTML report when started with --testreport:
// passing, failing (EXPECT and ASSERT) and skipped tests, a parameterized and a typed
// suite, a death test, a failure in a fixture's tear-down, and properties of a test, a
// test suite and the program.
#include <testreport/gtest/GTestReport.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

int PortMillivolts(int port)
{
    static const int measured[] = {5020, 4410, 0};
    return measured[port];
}

[[noreturn]] void Halt(const char* reason)
{
    std::fprintf(stderr, "halted: %s\n", reason);
    std::abort();
}

// Program-level properties become metadata items of the report.
class Bench : public ::testing::Environment
{
public:
    void SetUp() override { ::testing::Test::RecordProperty("bench", "Bench 3"); }
};

TEST(HubDeathTest, HaltsOnOvercurrent)
{
    EXPECT_DEATH(Halt("overcurrent on port 2"), "halted: overcurrent");
    EXPECT_EXIT(std::exit(3), ::testing::ExitedWithCode(3), "");
}

TEST(Hub, PowersOn)
{
    EXPECT_EQ(5020, PortMillivolts(0));
    SUCCEED() << "self-test completed in 120 ms";
}

TEST(Hub, ReportsPortVoltages)
{
    EXPECT_EQ(4750, PortMillivolts(1)) << "port 2 is below <4.75 V> & sagging";
    EXPECT_GT(PortMillivolts(2), 0) << "port 3 is dead";
}

TEST(Hub, ReadsFirmware)
{
    const char* version = nullptr;
    ASSERT_NE(nullptr, version) << "the device did not answer";
    ADD_FAILURE() << "not reached: ASSERT ends the test";
}

TEST(Hub, RecordsItsSetup)
{
    RecordProperty("firmware", "2.4.1");
    RecordProperty("retries", 3);
}

TEST(Hub, ResetsUnderLoad)
{
    GTEST_SKIP() << "needs the load bank";
}

class Port : public ::testing::TestWithParam<int>
{
};

TEST_P(Port, VoltageInRange)
{
    EXPECT_GE(PortMillivolts(GetParam()), 4750);
}

INSTANTIATE_TEST_SUITE_P(Hub, Port, ::testing::Values(0, 1));

template <typename T>
class Buffer : public ::testing::Test
{
};

using BufferTypes = ::testing::Types<char, int>;
TYPED_TEST_SUITE(Buffer, BufferTypes);

TYPED_TEST(Buffer, StartsEmpty)
{
    EXPECT_TRUE(std::vector<TypeParam>().empty());
}

// Suite-level properties and failures go into the suite's sections; a test whose body
// passed fails through its tear-down.
class PowerCycle : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RecordProperty("supply", "Lab PSU 2"); }
    static void TearDownTestSuite() { ADD_FAILURE() << "the supply did not switch off"; }
    void TearDown() override { EXPECT_TRUE(m_RelayOpen) << "the relay is still closed"; }

    bool m_RelayOpen = false;
};

TEST_F(PowerCycle, SwitchesOff)
{
    SUCCEED();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testreport::InstallGTestReport(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Bench);
    return RUN_ALL_TESTS();
}
