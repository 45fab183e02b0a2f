// Records a suite through the C# binding: non-ASCII and markup text reach the report
// exactly, a failure arrives as TestReportException with the library's code and text, and
// the report is where the C interface says; skip marks, times and the JUnit identity pass
// through; the binding's Status and result codes hold the values of the C header (its path
// is the one argument). Prints one summary line for ctest.
using System;
using System.Collections.Generic;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;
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

    // "FAIL_INFO" becomes "FailInfo".
    private static string EnumName(string define)
    {
        StringBuilder name = new StringBuilder();
        foreach (string part in define.Split('_'))
            name.Append(part.Substring(0, 1)).Append(part.Substring(1).ToLowerInvariant());
        return name.ToString();
    }

    // Status is written again in the binding: each #define TR_STATUS_ line of the header
    // must have its member with the same value, and Status no member more.
    private static void CheckStatusValues(string header)
    {
        Regex define = new Regex(@"^#define TR_STATUS_(\w+)\s+0x([0-9A-Fa-f]+)[uU]?$");
        Dictionary<string, uint> expected = new Dictionary<string, uint>();
        foreach (string line in File.ReadAllLines(header))
        {
            if (!line.StartsWith("#define TR_STATUS_"))
                continue;
            Match match = define.Match(line);
            Expect(match.Success, "the header's status line has the form of a value: " + line);
            if (match.Success)
                expected[EnumName(match.Groups[1].Value)] =
                    Convert.ToUInt32(match.Groups[2].Value, 16);
        }
        Expect(expected.Count > 1, "the header " + header + " has status values");
        string[] names = Enum.GetNames(typeof(Status));
        Expect(names.Length == expected.Count,
               "Status has " + names.Length + " members, the header " + expected.Count + " values");
        foreach (string name in names)
        {
            uint value = (uint)Enum.Parse(typeof(Status), name);
            uint headerValue;
            Expect(expected.TryGetValue(name, out headerValue) && headerValue == value,
                   "Status." + name + " = 0x" + value.ToString("X8") + " is the header's value");
        }
    }

    // The result codes are written again in the binding: each #define TR_E line of the
    // header has its TestReportException constant of the same value.
    private static void CheckCodeValues(string header)
    {
        Dictionary<string, string> names = new Dictionary<string, string> {
            { "EINVAL", "EInval" }, { "ENOMEM", "ENoMem" }, { "EIO", "EIo" },
            { "EDOCUMENTS", "EDocuments" }, { "ETEMPDIR", "ETempDir" }, { "ECONVERT", "EConvert" },
            { "ERANGE", "ERange" }, { "EBUSY", "EBusy" }, { "ENOENT", "ENoEnt" },
            { "EINTERNAL", "EInternal" },
        };
        Regex define = new Regex(@"^#define TR_(E\w+) \((-\d+)\)");
        int seen = 0;
        foreach (string line in File.ReadAllLines(header))
        {
            Match match = define.Match(line);
            if (!match.Success)
                continue;
            ++seen;
            string code = match.Groups[1].Value;
            string member;
            Expect(names.TryGetValue(code, out member), "TR_" + code + " has a name in the check");
            if (member == null)
                continue;
            System.Reflection.FieldInfo field = typeof(TestReportException).GetField(member);
            Expect(field != null && (int)field.GetValue(null) == int.Parse(match.Groups[2].Value),
                   "TestReportException." + member + " is TR_" + code + " = " + match.Groups[2].Value);
        }
        Expect(seen == names.Count, "the header has " + seen + " codes, the check " + names.Count);
    }

    private static void ExpectFailure(Action call, int code, string text, string what)
    {
        try
        {
            call();
            Expect(false, what + " throws");
        }
        catch (TestReportException error)
        {
            Expect(error.Code == code, what + ": code " + error.Code);
            ExpectEqual(text, error.Text, what + ": text");
        }
    }

    // 2024-01-02 03:04:05 UTC in ticks.
    private const long SomeSecond = 17041646450000000;

    // Skip marks, counts, times and the JUnit identity of a suite of their own.
    private static void CheckSkipsAndTimes()
    {
        using (Suite suite = new Suite("C# skips", "Lab\\Skips"))
        {
            Test fresh = suite.AddTest("Not skipped");
            fresh.IsActualTest = true;
            Expect(!fresh.IsSkipped && fresh.SkipReason == null, "a fresh record is not skipped");
            Test given = suite.AddTest("Given a reason");
            given.IsActualTest = true;
            given.Skip("needs the DUT on port 3 \u20ac");
            Test none = suite.AddTest("Without reason");
            none.IsActualTest = true;
            none.Skip();
            Expect(given.IsSkipped && none.IsSkipped, "both are skipped");
            ExpectEqual("needs the DUT on port 3 \u20ac", given.SkipReason, "the reason");
            Expect(none.SkipReason == null, "no reason reads as null");
            Expect(suite.TestCount == 3 && suite.SkippedTestCount == 2 && suite.FailedTestCount == 0,
                   "skipped tests are counted apart: " + suite.SkippedTestCount);

            long[][] times = {
                new long[] { SomeSecond + 1234567, SomeSecond },
                new long[] { SomeSecond + 30000000 + 9999999, SomeSecond + 30000000 },
            };
            Expect(fresh.StartTime() == 0 && fresh.StopTime() == 0 && fresh.Elapsed == TimeSpan.Zero,
                   "times are zero while unset");
            fresh.StartTime(times[0][0]);
            fresh.StopTime(times[1][0]);
            Expect(fresh.StartTime() == times[0][1], "start time in whole seconds: " + fresh.StartTime());
            Expect(fresh.StopTime() == times[1][1], "stop time in whole seconds: " + fresh.StopTime());
            Expect(fresh.Elapsed == TimeSpan.FromSeconds(3), "elapsed of other moments: " + fresh.Elapsed);
            TimeSpan[][] elapsed = {
                new[] { TimeSpan.FromMilliseconds(900), TimeSpan.FromMilliseconds(900) },
                new[] { TimeSpan.FromTicks(12345678), TimeSpan.FromTicks(12345670) },
                new[] { TimeSpan.FromSeconds(-2), TimeSpan.Zero },
            };
            foreach (TimeSpan[] pair in elapsed)
            {
                fresh.Elapsed = pair[0];
                Expect(fresh.Elapsed == pair[1], "elapsed " + pair[0] + " reads " + fresh.Elapsed);
            }

            given.SetJUnitIdentity("Hub.Power", "Reset under load");
            given.SetJUnitIdentity(null, null);
            ExpectFailure(delegate { suite.TestAt(7).SetJUnitIdentity("A", "B"); }, TestReportException.ERange,
                          "tr_test_set_junit_identity: no test at index 7 (the suite has 3)", "identity");
            suite.CreateReport();
            Expect(suite.JUnitError == null, "no JUnit file was asked for, so no failure is told");
            string directory = suite.LogDirectory;
            ExpectFailure(delegate { Library.RecoverReport(directory); }, TestReportException.EBusy,
                          "The run in " + directory + " is still alive.", "recovering a live run");
            suite.DeleteTempFiles();
        }
    }

    private static int Main(string[] args)
    {
        if (args.Length == 1)
        {
            CheckStatusValues(args[0]);
            CheckCodeValues(args[0]);
        }
        else
            Expect(false, "the path of testreport.h is the one argument");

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
                Expect(error.Code == TestReportException.ENoEnt, "recovery code " + error.Code);
                ExpectEqual("No run to recover in " + expectedDirectory + ": it has no temporary directory.",
                            error.Text, "recovery text");
            }
        }
        CheckSkipsAndTimes();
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
