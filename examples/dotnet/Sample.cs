// The sample test application in C#: records the same simulated suite as sample_suite.cpp
// and c_sample.c through the assembly TestReport.dll, writes the HTML report and prints
// where it is. Build it against the installed assembly and run it with the installed
// folder's files beside it:
//     cp <prefix>/lib/testreport/dotnet/* app/
//     mcs -out:app/Sample.exe -r:app/TestReport.dll Sample.cs
//     mono app/Sample.exe
using System;
using TestReport;

internal static class Sample
{
    // Writes one message and counts it by its status, as the C++ sample does.
    private static void WriteCounted(Test test, Status status, string message, string style = null)
    {
        test.Write(status, message, style);
        switch (status)
        {
        case Status.Fail:
            test.IncrFailures();
            break;
        case Status.Abort:
            test.IncrAborts();
            break;
        case Status.Warning:
            test.IncrWarnings();
            break;
        case Status.Unknown:
            test.IncrUnknowns();
            break;
        default:
            test.IncrInfo();
            break;
        }
    }

    private static void PowerOnSelfTest(Test test)
    {
        WriteCounted(test, Status.Info, "Applying 5.0 V to the device");
        WriteCounted(test, Status.Info, "Self-test completed in 120 ms");
    }

    private static void FirmwareVersion(Test test)
    {
        WriteCounted(test, Status.Info, "Firmware reports version 2.4.1");
        WriteCounted(test, Status.Warning, "Version 2.4.1 is older than the recommended 2.5.0");
        test.Status = Status.Warning;
    }

    private static void PortVoltages(Test test)
    {
        WriteCounted(test, Status.Info, "Port 1: 5.02 V");
        WriteCounted(test, Status.Fail, "Port 2: 4.41 V, expected 4.75 V to 5.25 V");
        WriteCounted(test, Status.Fail, "Port 3: 0.00 V, expected 4.75 V to 5.25 V");
        test.Status = Status.Fail;
    }

    private static void ResetUnderLoad(Test test)
    {
        WriteCounted(test, Status.Info, "Drawing 900 mA from every port");
        WriteCounted(test, Status.Abort, "The device stopped answering; test aborted");
        test.Status = Status.Abort;
    }

    private static void EventLog(Test test)
    {
        WriteCounted(test, Status.Info,
                     "Event log read back:\n  00:01 power on\n  00:02 ports enabled\n" +
                     "  00:05 self-test passed");
        WriteCounted(test, Status.Info, "Register dump: <ctrl=0x1F> & <status=\"ready\"> (it's fine)");
        WriteCounted(test, Status.Info, "Device label: Pr\u00FCfger\u00E4t \u03A9-7 \u2014 \u201CZ\u00FCrich\u201D lab");
        WriteCounted(test, Status.FailInfo, "Temperature 71 \u00B0C, close to the 75 \u00B0C limit",
                     "color: DarkOrange; font-family: 'Courier New'");
        WriteCounted(test, Status.Unknown, "Unrecognised reply 0xFF");
        test.Status = Status.Info;
    }

    private static void RecordSuite(Suite suite)
    {
        suite.SetSuiteName("Hub power and reset tests");
        suite.SetOSVersion(Library.OsText);
        suite.SetDutInfo("TID-0042", "B-117", "Bench 3", "Prototype, rev. C board");
        suite.AddMeta("Station", "Bench 3");
        suite.AddMeta("Firmware", "2.4.1");
        suite.SetReleaseBuild(false);

        Test setup = suite.AddTest("Setup");
        setup.GenerateTempHeader();
        WriteCounted(setup, Status.Info, "Connecting to the device on COM3");
        setup.Close();

        var tests = new[] {
            Tuple.Create("Power-on self-test", (Action<Test>)PowerOnSelfTest),
            Tuple.Create("Firmware version", (Action<Test>)FirmwareVersion),
            Tuple.Create("Port voltages", (Action<Test>)PortVoltages),
            Tuple.Create("Reset under load", (Action<Test>)ResetUnderLoad),
            Tuple.Create("Event log", (Action<Test>)EventLog),
        };
        foreach (var simulated in tests)
        {
            Test test = suite.AddTest(simulated.Item1);
            test.IsActualTest = true;
            test.StartTime(Library.Now());
            test.GenerateTempHeader();
            simulated.Item2(test);
            test.StopTime(Library.Now());
            test.Close();
        }

        suite.CreateReport();
        suite.DeleteTempFiles();
    }

    private static int Main()
    {
        try
        {
            using (var suite = new Suite("Hub: Power/Reset", "Hub\\Power", "Sample Lab", true,
                                         "Sample Test Runner 1.0"))
            {
                RecordSuite(suite);
                Console.WriteLine(suite.ReportPath);
            }
            Library.Cleanup();
            return 0;
        }
        catch (TestReportException error)
        {
            Console.Error.WriteLine("Sample: " + error.Message);
            return 1;
        }
    }
}
