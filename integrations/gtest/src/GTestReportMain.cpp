// main() of TestReport::gtest_main: GoogleTest's own gtest_main plus the report listener.
#include <testreport/gtest/GTestReport.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    testreport::InstallGTestReport(&argc, argv);
    return RUN_ALL_TESTS();
}
