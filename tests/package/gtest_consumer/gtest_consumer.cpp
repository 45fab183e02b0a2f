// A GoogleTest program outside the library's tree: one extra line in main writes the report.
#include <testreport/gtest/GTestReport.h>

#include <gtest/gtest.h>

TEST(Consumer, Passes)
{
    EXPECT_EQ(2, 1 + 1);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testreport::InstallGTestReport(&argc, argv);
    return RUN_ALL_TESTS();
}
