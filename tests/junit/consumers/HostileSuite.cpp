// Writes the hostile suite whose JUnit file the consumer checks read and the golden file
// holds: a failing setup, an aborted test with a 12 MB message and no stop time, a warnings-
// only test, repeated names, every C0 byte, broken UTF-8 and markup in texts. Run with HOME
// pointing at a scratch folder and ZK_JUNIT_REPORT set; prints the JUnit file's path, then
// the report's.
#include <testreport/TestSuiteLog.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

namespace
{

ZkTimePoint At(long long seconds)
{
    return ZkTimePoint(std::chrono::seconds(seconds));
}

// Every C0 byte that a zero-terminated text can hold.
std::string ControlBytes()
{
    std::string bytes;
    for (char c = 1; c < 0x20; ++c)
        bytes += c;
    return bytes;
}

// A first line of 1,500 characters, most of them two bytes long, then numbered lines up to
// 12 MB.
std::string HugeMessage()
{
    std::string text = "Device stopped answering: ";
    for (int i = 0; i < 500; ++i)
        text += "\xC3\x84\xC3\xB6<";
    for (int line = 1; text.size() < 12 * 1000 * 1000; ++line)
    {
        char number[16];
        std::snprintf(number, sizeof number, "%07d", line);
        text += "\ndump line ";
        text += number;
        text += ": registers <0x1F> & \"flags\" unchanged";
    }
    return text;
}

CTestLog& AddTest(CTestSuiteLog& suite, const char* name, bool actual)
{
    suite.AddTestLog(name);
    CTestLog& record = *suite.CurrentTestLog();
    record.IsActualTest(actual);
    record.GenerateTempHeader();
    return record;
}

} // namespace

int main()
{
    try
    {
        CTestSuiteLog suite("Hostile suite", "JUnit\\Hostile", nullptr, true,
                            "Hostile <App> & \"Co\"");
        suite.SetSuiteName("Hostile <suite> & \"quotes\" 'apostrophes'");
        suite.SetOSVersion("Hostile OS 1.0");
        suite.AddMeta("C0 bytes", ControlBytes());
        suite.AddMeta("Bench \"A\" <1>", "rack 'B' & <3>");
        suite.DUTInfoExists(true);
        suite.DUTInfoTID(L"TID-7");

        CTestLog* record = &AddTest(suite, "Setup", false);
        record->Write(TS_INFO, "Connecting to the bench");
        record->Write(TS_FAIL, "Power supply not found\nchecked COM1 and COM2");
        record->IncrFailures();
        record->Close();

        record = &AddTest(suite, "Preparation", false);
        record->Write(TS_INFO, "Bench ready");
        record->Close();

        record = &AddTest(suite, "Passing test", true);
        record->StartTime(At(1000));
        record->Write(TS_INFO, "Three lines\n\nwith an empty one between");
        record->Write(TS_INFO, "CR LF\r\nand a lone CR\rhere");
        record->StopTime(At(1003));
        record->Close();

        record = &AddTest(suite, "Aborted test", true);
        record->StartTime(At(2000));
        record->Write(TS_INFO, "Loading the device");
        record->Write(TS_ABORT, HugeMessage().c_str());
        record->IncrAborts();
        record->TestStatus(TS_ABORT);
        record->Close();

        record = &AddTest(suite, "Warnings only", true);
        record->StartTime(At(5000));
        record->StopTime(At(4000));
        record->Write(TS_WARNING, "Fan speed low");
        record->IncrWarnings();
        record->Write(TS_WARNING, "Fan speed still low");
        record->IncrWarnings();
        record->TestStatus(TS_WARNING);
        record->Close();

        record = &AddTest(suite, "Same name", true);
        record->StartTime(At(6000));
        record->StopTime(At(6001));
        record->Write(TS_INFO, "first of its name");
        record->Close();

        record = &AddTest(suite, "Same name", true);
        record->Write(TS_FAIL, "Expected 1, got 2");
        record->IncrFailures();
        record->TestStatus(TS_FAIL);
        record->Close();

        AddTest(suite, "Same name #2", true).Close();
        AddTest(suite, "  Same name\t", true).Close();
        AddTest(suite, "", true).Close();

        const std::string controlName = "Control \x01\x02\x1F bytes\tand tab";
        record = &AddTest(suite, controlName.c_str(), true);
        record->Write(TS_FAIL_INFO, ("C0: " + ControlBytes()).c_str());
        record->Write(TS_INFO, "Broken UTF-8: \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80 \x80 "
                               "\xEF\xBF\xBE \xEF\xBF\xBF end ]]> &amp; \xE2\x82");
        record->TestStatus(TS_FAIL); // red without a counted failure
        record->Close();

        record = &AddTest(suite, "User-aborted test", true);
        record->Write(TS_FAIL, "Operator pressed Stop");
        record->IncrFailures();
        record->TestStatus(TS_FAIL);
        suite.SetAbortedByUser();
        record->Close();

        record = &AddTest(suite, "Unclassified", true);
        record->Write(TS_UNKNOWN, "Unrecognised reply");
        record->Write(TS_PASS, "A passing-status message", "color: 'Navy'; content: \"<x>\"");
        record->Close();

        suite.CreateReportFile();
        std::printf("%s/%s.xml\n", suite.GetLogDirectoryName(), suite.GetLogFileName());
        std::printf("%s/%s.html\n", suite.GetLogDirectoryName(), suite.GetLogFileName());
        return 0;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "junit_hostile_suite: %s\n", error.what());
        return 1;
    }
}
