// A sample test application: records a small simulated suite against a device, writes the
// HTML report and the JUnit XML file for CI systems, then prints where they are: the JUnit
// file's path, then the report's path on the last line.
#include <testreport/TestSuiteLog.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

namespace
{

// The system clock may tick more finely than ZkTimePoint, and chrono does not convert to a coarser
// duration implicitly, hence the explicit cast, which drops the excess precision.
ZkTimePoint Now()
{
    return std::chrono::time_point_cast<ZkTimePoint::duration>(std::chrono::system_clock::now());
}

// One row of the table in main. run returns nothing: an exception thrown while recording passes
// through it to the handler in main, which ends the whole run.
struct SimulatedTest
{
    const char* name;
    void (*run)(CTestLog& test);
};

// Keeps messages and counters in step: each call writes one message and raises exactly one
// counter. A direct test.Write needs its own Incr call beside it.
void Write(CTestLog& test, TEST_STATUS status, const char* message, const char* style = nullptr)
{
    test.Write(status, message, style);
    switch (status)
    {
    case TS_FAIL:
        test.IncrFailures();
        break;
    case TS_ABORT:
        test.IncrAborts();
        break;
    case TS_WARNING:
        test.IncrWarnings();
        break;
    case TS_UNKNOWN:
        test.IncrUnknowns();
        break;
    // TS_FAIL_INFO comes here too, so it counts as info and adds no failure.
    default:
        test.IncrInfo();
        break;
    }
}

// Sets no status, unlike the other four test functions, which end with a TestStatus call.
void PowerOnSelfTest(CTestLog& test)
{
    Write(test, TS_INFO, "Applying 5.0 V to the device");
    Write(test, TS_INFO, "Self-test completed in 120 ms");
}

void FirmwareVersion(CTestLog& test)
{
    Write(test, TS_INFO, "Firmware reports version 2.4.1");
    Write(test, TS_WARNING, "Version 2.4.1 is older than the recommended 2.5.0");
    test.TestStatus(TS_WARNING);
}

void PortVoltages(CTestLog& test)
{
    Write(test, TS_INFO, "Port 1: 5.02 V");
    Write(test, TS_FAIL, "Port 2: 4.41 V, expected 4.75 V to 5.25 V");
    Write(test, TS_FAIL, "Port 3: 0.00 V, expected 4.75 V to 5.25 V");
    // The status is given explicitly, apart from the two failures and one info that Write has
    // counted.
    test.TestStatus(TS_FAIL);
}

void ResetUnderLoad(CTestLog& test)
{
    Write(test, TS_INFO, "Drawing 900 mA from every port");
    Write(test, TS_ABORT, "The device stopped answering; test aborted");
    test.TestStatus(TS_ABORT);
}

void EventLog(CTestLog& test)
{
    Write(test, TS_INFO,
          "Event log read back:\n  00:01 power on\n  00:02 ports enabled\n"
          "  00:05 self-test passed");
    Write(test, TS_INFO, "Register dump: <ctrl=0x1F> & <status=\"ready\"> (it's fine)");
    test.Write(TS_INFO,
               L"Device label: Pr\u00fcfger\u00e4t \u03a9-7 \u2014 \u201cZ\u00fcrich\u201d lab");
    test.IncrInfo();
    // The literal is split after \xB0 because the C that follows is a hex digit and would
    // otherwise become part of the escape.
    Write(test, TS_FAIL_INFO,
          "Temperature 71 \xC2\xB0"
          "C, close to the 75 \xC2\xB0"
          "C limit",
          "color: DarkOrange; font-family: 'Courier New'");
    Write(test, TS_UNKNOWN, "Unrecognised reply 0xFF");
    test.TestStatus(TS_INFO);
}

} // namespace

int main()
{
    try
    {
        // The suite lives inside the try block, so an exception destroys it before the handler
        // prints the error.
        CTestSuiteLog suite("Hub: Power/Reset", "Hub\\Power", "Sample Lab", true,
                            "Sample Test Runner 1.0");
        suite.SetSuiteName("Hub power and reset tests");
        suite.SetOSVersion(testreport::OperatingSystemText().c_str());
        suite.DUTInfoExists(true);
        suite.DUTInfoTID(L"TID-0042");
        suite.DUTInfoTestBed(L"Bench 3");
        suite.DUTInfoRoomNumber(L"B-117");
        suite.DUTInfoComments(L"Prototype, rev. C board");
        suite.AddMeta("Station", "Bench 3");
        suite.AddMeta("Firmware", "2.4.1");
        suite.ReleaseBuild(false);

        suite.AddTestLog("Setup");
        // AddTestLog makes the new log the current one, so the log is fetched after each addition;
        // here it is the Setup entry, which is not marked as an actual test and has no times.
        CTestLog* setup = suite.CurrentTestLog();
        setup->GenerateTempHeader();
        Write(*setup, TS_INFO, "Connecting to the device on COM3");
        setup->Close();

        const SimulatedTest tests[] = {
            {"Power-on self-test", PowerOnSelfTest},
            {"Firmware version", FirmwareVersion},
            {"Port voltages", PortVoltages},
            {"Reset under load", ResetUnderLoad},
            {"Event log", EventLog},
        };
        for (const SimulatedTest& simulated : tests)
        {
            suite.AddTestLog(simulated.name);
            CTestLog& test = *suite.CurrentTestLog();
            test.IsActualTest(true);
            // The start time is set before the header is generated, and the stop time after the
            // last message but before Close.
            test.StartTime(Now());
            test.GenerateTempHeader();
            simulated.run(test);
            test.StopTime(Now());
            test.Close();
        }

        // Both output files are created before the temporary files are deleted. The JUnit path is
        // kept so that nothing is printed until all three steps are done.
        suite.CreateReportFile();
        const CSafeString junit = suite.CreateJUnitFile();
        suite.AttemptDeleteTempFiles();
        // The log file name has no extension, so ".html" is added: directory "logs" and name "Run"
        // give "logs/Run.html". The std::string is needed because two character pointers cannot be
        // joined with +.
        const std::filesystem::path report = std::filesystem::path(suite.GetLogDirectoryName()) /
                                             (std::string(suite.GetLogFileName()) + ".html");
        std::printf("%s\n", junit.get());
        std::printf("%s\n", report.string().c_str());
        CTestSuiteLog::TestSuiteLogCleanup();
        return 0;
    }
    catch (const std::exception& error)
    {
        // Errors go to stderr, which keeps standard output for the paths alone.
        std::fprintf(stderr, "sample_suite: %s\n", error.what());
        return 1;
    }
}
