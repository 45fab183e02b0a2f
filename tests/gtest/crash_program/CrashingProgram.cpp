// A GoogleTest program that dies in the middle of a test, after two failures: what it
// wrote so far must be on disk.
#include <testreport/gtest/GTestReport.h>

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Crash, Passes)
{
    SUCCEED();
}

TEST(Crash, DiesAfterTwoFailures)
{
    ADD_FAILURE() << "first failure";
    EXPECT_EQ(1, 2) << "second failure";
    std::abort();
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testreport::InstallGTestReport(&argc, argv);
    return RUN_ALL_TESTS();
}
