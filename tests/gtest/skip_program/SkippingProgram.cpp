// A GoogleTest program that skips tests every way GoogleTest allows: in the body with and
// without a message, in a fixture's SetUp, in SetUpTestSuite, for one parameter and for
// one type, and a skip after a failure (which stays a failure); one test takes a few
// milliseconds. Its report, its JUnit file and GoogleTest's own XML are compared test by
// test.
#include <testreport/gtest/GTestReport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

TEST(Station, Measures)
{
    EXPECT_EQ(4, 2 + 2);
}

// Its time is GoogleTest's own in every file, whatever it is.
TEST(Station, WarmsUp)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
}

TEST(Station, CalibratesProbe)
{
    GTEST_SKIP() << "no probe attached";
}

TEST(Station, SkipsWithoutReason)
{
    GTEST_SKIP();
}

TEST(Station, FailsThenSkips)
{
    ADD_FAILURE() << "the probe reads 0 V";
    GTEST_SKIP() << "giving up on the probe";
}

class Chamber : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_SKIP() << "the chamber door is open"; }
};

TEST_F(Chamber, HoldsTemperature)
{
    ADD_FAILURE() << "not reached: SetUp skipped the test";
}

TEST_F(Chamber, HoldsHumidity)
{
    ADD_FAILURE() << "not reached: SetUp skipped the test";
}

class Supply : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { GTEST_SKIP() << "no supply on this bench"; }
};

TEST_F(Supply, Ramps)
{
    SUCCEED();
}

class Range : public ::testing::TestWithParam<int>
{
};

TEST_P(Range, Settles)
{
    if (GetParam() == 2)
        GTEST_SKIP() << "range 2 needs the shunt";
    EXPECT_LT(GetParam(), 3);
}

INSTANTIATE_TEST_SUITE_P(Meter, Range, ::testing::Values(1, 2));

template <typename T>
class Sample : public ::testing::Test
{
};

using SampleTypes = ::testing::Types<char, long>;
TYPED_TEST_SUITE(Sample, SampleTypes);

TYPED_TEST(Sample, Converts)
{
    if (sizeof(TypeParam) > 1)
        GTEST_SKIP() << "wide samples are not converted yet";
    EXPECT_EQ(TypeParam(1), TypeParam(1));
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testreport::InstallGTestReport(&argc, argv);
    return RUN_ALL_TESTS();
}
