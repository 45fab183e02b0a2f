// A GoogleTest program without a main of its own: TestReport::gtest_main supplies it.
#include <gtest/gtest.h>

TEST(MainConsumer, Passes)
{
    EXPECT_EQ(2, 1 + 1);
}
