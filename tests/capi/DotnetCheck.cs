// Records a suite through the C# binding: non-ASCII and markup text reach the report
// exactly, a failure arrives as TestReportException with the library's code and text, and
// the report is where the C interface says. Prints one summary line for ctest.
using System;
using System.IO;
using System.Text;
using TestReport;

internal static class DotnetCheck
{
    private static int s_Failures;

    private static void Expect(bool condition, string what)
    {
        if (!condition)
        {
            ++s_Failures;
            Console.WriteLine("check failed: " + what);
        }
    }

    private static void ExpectEqual(string expected, string actual, string what)
    {
        Expect(expected == actual, what + ": expected \"" + expected + "\", got \"" + actual + "\"");
    }

    private static int Main()
    {
        string home = Environment.GetEnvironmentVariable("HOME");
        string name = "Pr\u00fcfung \u03a9 <1>";
        using (Suite suite = new Suite("C# run", "Lab\\Sharp", null, true, "C\u266f runner"))
        {
            suite.SetSuiteName("Suite \u201cZ\u00fcrich\u201d");
            Test test = suite.AddTest(name);
            test.IsActualTest = true;
            test.StartTime(Library.Now());
            test.GenerateTempHeader();
            test.Write(Status.Fail, "Wert <5> & \"6\" \u2014 7\u00b0");
            test.IncrFailures();
            test.Status = Status.Fail;
            test.StopTime(Library.Now());
            test.Close();

            ExpectEqual(name, test.Name, "the name comes back as UTF-8");
            Expect(test.IsActualTest && test.Status == Status.Fail, "flags and status");
            Expect(suite.TestCount == 1 && suite.FailedTestCount == 1 && !suite.Passed, "counts");

            try
            {
                suite.TestAt(0).Write(Status.Info, "nowhere");
                Expect(false, "index 0 throws");
            }
            catch (TestReportException error)
            {
                Expect(error.Code == TestReportException.ERange, "code " + error.Code);
                ExpectEqual("tr_test_write: no test at index 0 (the suite has 1)", error.Text, "text");
            }

            suite.CreateReport();
            string stamp = suite.LogFileNameDateStamp;
            string expectedDirectory = Path.Combine(home, "Documents", "Ombrel Test Suite", "ZK Reports",
                                                    "Lab", "Sharp", stamp);
            ExpectEqual(expectedDirectory, suite.LogDirectory, "log directory");
            string report = suite.ReportPath;
            ExpectEqual(Path.Combine(expectedDirectory, "C# run - " + stamp + ".html"), report, "report path");
            Expect(File.Exists(report), "the report exists at " + report);
            string text = File.Exists(report) ? File.ReadAllText(report, Encoding.UTF8) : "";
            string[] expectedLines = {
                "\t<DIV><STRONG>APPLICATION</STRONG>: C\u266f runner<BR></DIV>",
                "\t<DIV><STRONG>TEST SUITE</STRONG>: Suite \u201cZ\u00fcrich\u201d<BR></DIV>",
                "<DIV id='test-header'><A  name='anchor_1'>Pr\u00fcfung \u03a9 &lt;1&gt;</A>" +
                    "<DIV class='test-fail'>Failed</DIV></DIV>",
                "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>" +
                    "Wert &lt;5&gt; &amp; &quot;6&quot; \u2014 7\u00b0</DIV></DIV>",
            };
            string[] lines = text.Split('\n');
            foreach (string line in expectedLines)
                Expect(Array.IndexOf(lines, line) >= 0, "the report holds the line " + line);
            string junit = suite.CreateJUnitFile();
            ExpectEqual(Path.ChangeExtension(report, ".xml"), junit, "JUnit file beside the report");
            Expect(File.Exists(junit), "the JUnit file exists at " + junit);
            suite.DeleteTempFiles();
            Expect(!Directory.Exists(Path.Combine(expectedDirectory, "temp")), "temporary files removed");
            try
            {
                Library.RecoverReport(expectedDirectory);
                Expect(false, "recovering a folder without a run throws");
            }
            catch (TestReportException error)
            {
                Expect(error.Code == TestReportException.EIo, "recovery code " + error.Code);
                ExpectEqual("No run to recover in " + expectedDirectory + ": it has no temporary directory.",
                            error.Text, "recovery text");
            }
        }
        Library.Cleanup();

        if (s_Failures != 0)
        {
            Console.WriteLine("dotnet: FAILED (" + s_Failures + " checks)");
            return 1;
        }
        Console.WriteLine("dotnet: all checks passed");
        return 0;
    }
}
