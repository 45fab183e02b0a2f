// C# binding of the test report library through its C interface (P/Invoke). Builds with
// Mono's mcs (the assembly TestReport.dll of the CMake build) and with the .NET SDK
// (TestReport.csproj) alike; texts cross the boundary as UTF-8 both ways. The native library
// is looked for beside the assembly first: Mono by the dllmap of TestReport.dll.config, .NET
// by the resolver below.
//
//     using (var suite = new TestReport.Suite("Hub: Power/Reset", "Hub\\Power", null, true, "Runner"))
//     {
//         TestReport.Test test = suite.AddTest("Port voltages");
//         test.IsActualTest = true;
//         test.GenerateTempHeader();
//         test.Write(TestReport.Status.Fail, "Port 2: 4.41 V");
//         test.IncrFailures();
//         test.Status = TestReport.Status.Fail;
//         test.Close();
//         suite.CreateReport();
//         System.Console.WriteLine(suite.ReportPath);
//     }
//
// Every failure throws TestReportException with the library's code and text.
using System;
using System.Runtime.InteropServices;
using System.Text;
using Microsoft.Win32.SafeHandles;

namespace TestReport
{
    /// <summary>The status of a message and of a test.</summary>
    [Flags]
    public enum Status : uint
    {
        Unknown = 0x00000000,
        Pass = 0x00000001,
        Info = 0x04000000,
        Warning = 0x08000000,
        FailInfo = 0x20000000,
        Abort = 0x40000000,
        Fail = 0x80000000,
    }

    /// <summary>A failed call of the library: its result code and its text.</summary>
    public class TestReportException : Exception
    {
        public const int EInval = -1, ENoMem = -2, EIo = -3, EDocuments = -4, ETempDir = -5,
                         EConvert = -6, ERange = -7, EInternal = -99;
        /// <summary>Library.RecoverReport: the run is still alive (its application holds the
        /// run's lock).</summary>
        public const int EBusy = -8;
        /// <summary>Library.RecoverReport: the folder holds no run.</summary>
        public const int ENoEnt = -9;

        public TestReportException(int code, string text) : base(text + " (code " + code + ")")
        {
            Code = code;
            Text = text;
        }

        public int Code { get; private set; }
        public string Text { get; private set; }
    }

    /// <summary>The suite's native handle, released by tr_suite_free.</summary>
    public sealed class SuiteHandle : SafeHandleZeroOrMinusOneIsInvalid
    {
        public SuiteHandle() : base(true)
        {
        }

        protected override bool ReleaseHandle()
        {
            NativeMethods.tr_suite_free(handle);
            return true;
        }
    }

    internal static class NativeMethods
    {
        private const string Library = "testreport";
        private const CallingConvention Cdecl = CallingConvention.Cdecl;

#if NETCOREAPP3_0_OR_GREATER
        // .NET looks for "testreport" by names of its own (libtestreport.so, testreport.dll)
        // in the application's folders; installed, the library is its soname
        // libtestreport.so.<major>. The resolver tries that beside this assembly, then leaves
        // the search to .NET. It is set before the first call into the library.
        static NativeMethods()
        {
            NativeLibrary.SetDllImportResolver(typeof(NativeMethods).Assembly, ResolveBesideAssembly);
        }

        private static IntPtr ResolveBesideAssembly(string name, System.Reflection.Assembly assembly,
                                                    DllImportSearchPath? searchPath)
        {
            string location = assembly.Location;
            if (name != Library || string.IsNullOrEmpty(location))
                return IntPtr.Zero;
            string directory = System.IO.Path.GetDirectoryName(location);
            foreach (string file in new[] { "libtestreport.so." + Interop.VersionMajor, "libtestreport.so" })
            {
                string path = System.IO.Path.Combine(directory, file);
                IntPtr handle;
                if (System.IO.File.Exists(path) && NativeLibrary.TryLoad(path, out handle))
                    return handle;
            }
            return IntPtr.Zero;
        }
#endif

        [DllImport(Library, CallingConvention = Cdecl)] internal static extern int tr_version();
        [DllImport(Library, CallingConvention = Cdecl)] internal static extern IntPtr tr_last_error();
        [DllImport(Library, CallingConvention = Cdecl)] internal static extern long tr_now();
        [DllImport(Library, CallingConvention = Cdecl)] internal static extern int tr_cleanup();
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_os_text(byte[] buf, UIntPtr cap, out UIntPtr len);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_stem_directory(byte[] buf, UIntPtr cap, out UIntPtr len);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_recover_report(byte[] buf, UIntPtr cap, out UIntPtr len, byte[] logDirectory);

        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_create(out SuiteHandle suite, byte[] logName,
            byte[] subPath, byte[] folderName, int hasTestsToRun, byte[] appName);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern void tr_suite_free(IntPtr suite);

        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_log_directory(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_log_file_name(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_log_file_name_date_stamp(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_report_path(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_copy_to_log_dir(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite, byte[] source);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_create_junit_file_at(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite, byte[] path);

        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_suite_name(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_os_version(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_add_meta(SuiteHandle suite, byte[] name, byte[] content);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_dut_info_exists(SuiteHandle suite, int exists);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_dut_tid(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_dut_room_number(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_dut_test_bed(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_dut_comments(SuiteHandle suite, byte[] text);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_set_release_build(SuiteHandle suite, int releaseBuild);

        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_add_test(out int index, SuiteHandle suite, byte[] name);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_test_count(out int count, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_failed_test_count(out int count, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_skipped_test_count(out int count, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_passed(out int passed, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_create_report(SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_create_junit_file(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_junit_error(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_suite_delete_temp_files(SuiteHandle suite);

        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_generate_temp_header(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_write(SuiteHandle suite, int index, uint status, byte[] message, byte[] style);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_close(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_name(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_status(out uint status, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_status(SuiteHandle suite, int index, uint status);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_is_actual_test(out int actual, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_actual_test(SuiteHandle suite, int index, int actual);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_incr_aborts(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_incr_failures(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_incr_warnings(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_incr_info(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_incr_unknowns(SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_start_time(SuiteHandle suite, int index, long ticks);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_stop_time(SuiteHandle suite, int index, long ticks);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_start_time(out long ticks, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_stop_time(out long ticks, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_duration(out uint seconds, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_elapsed_us(SuiteHandle suite, int index, long microseconds);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_elapsed_us(out long microseconds, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_skip(SuiteHandle suite, int index, byte[] reason);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_is_skipped(out int skipped, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_skip_reason(byte[] buf, UIntPtr cap, out UIntPtr len, SuiteHandle suite, int index);
        [DllImport(Library, CallingConvention = Cdecl)]
        internal static extern int tr_test_set_junit_identity(SuiteHandle suite, int index, byte[] className, byte[] caseName);
    }

    /// <summary>UTF-8 in and out, and the check of every result.</summary>
    internal static class Interop
    {
        internal const int VersionMajor = 1;

        /// <summary>The text as zero-terminated UTF-8, or null.</summary>
        internal static byte[] Utf8(string text)
        {
            if (text == null)
                return null;
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException("texts passed to the library cannot contain NUL");
            byte[] bytes = new byte[Encoding.UTF8.GetByteCount(text) + 1];
            Encoding.UTF8.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        /// <summary>A zero-terminated UTF-8 text owned by the library.</summary>
        internal static string FromUtf8(IntPtr text)
        {
            if (text == IntPtr.Zero)
                return string.Empty;
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0)
                ++length;
            byte[] bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return Encoding.UTF8.GetString(bytes);
        }

        internal static void Check(int result)
        {
            if (result < 0)
                throw new TestReportException(result, FromUtf8(NativeMethods.tr_last_error()));
        }

        internal delegate int TextReader(byte[] buf, UIntPtr cap, out UIntPtr len);

        /// <summary>A text result by the buffer rule: one call with room for most texts,
        /// another with the full length when it did not fit (a copy is then made twice: it replaces
        /// itself).</summary>
        internal static string ReadText(TextReader read)
        {
            int capacity = 512;
            while (true)
            {
                byte[] buffer = new byte[capacity];
                UIntPtr length;
                Check(read(buffer, new UIntPtr((uint)capacity), out length));
                if (length.ToUInt64() < (ulong)capacity)
                    return Encoding.UTF8.GetString(buffer, 0, (int)length.ToUInt64());
                capacity = checked((int)length.ToUInt64() + 1);
            }
        }

        internal static void CheckVersion()
        {
            int version = NativeMethods.tr_version();
            if (version / 1000000 != VersionMajor)
                throw new NotSupportedException("this binding is for version " + VersionMajor +
                                                " of the test report library, found " + version);
        }
    }

    /// <summary>Process-wide functions of the library.</summary>
    public static class Library
    {
        public static int Version { get { return NativeMethods.tr_version(); } }

        /// <summary>100-nanosecond ticks since the Unix epoch.</summary>
        public static long Now() { return NativeMethods.tr_now(); }

        /// <summary>The running system's name, version and machine, for Suite.OSVersion.</summary>
        public static string OsText
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_os_text(b, c, out l); }); }
        }

        public static string StemDirectory
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_stem_directory(b, c, out l); }); }
        }

        public static void Cleanup() { Interop.Check(NativeMethods.tr_cleanup()); }

        /// <summary>Rebuilds the report of a run that died before its report was complete
        /// and returns the report's path; a finished report is left alone. Throws with code
        /// EBusy when the run is still alive, ENoEnt when the folder holds no run, EIo when
        /// the report cannot be written.</summary>
        public static string RecoverReport(string logDirectory)
        {
            byte[] directory = Interop.Utf8(logDirectory);
            return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_recover_report(b, c, out l, directory); });
        }
    }

    /// <summary>One record of a suite, named by its 1-based index.</summary>
    public sealed class Test
    {
        private readonly SuiteHandle m_Suite;

        internal Test(SuiteHandle suite, int index)
        {
            m_Suite = suite;
            Index = index;
        }

        public int Index { get; private set; }

        public void GenerateTempHeader() { Interop.Check(NativeMethods.tr_test_generate_temp_header(m_Suite, Index)); }

        public void Write(Status status, string message, string style = null)
        {
            Interop.Check(NativeMethods.tr_test_write(m_Suite, Index, (uint)status, Interop.Utf8(message), Interop.Utf8(style)));
        }

        public void Close() { Interop.Check(NativeMethods.tr_test_close(m_Suite, Index)); }

        public string Name
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_test_name(b, c, out l, m_Suite, Index); }); }
        }

        public Status Status
        {
            get { uint value; Interop.Check(NativeMethods.tr_test_status(out value, m_Suite, Index)); return (Status)value; }
            set { Interop.Check(NativeMethods.tr_test_set_status(m_Suite, Index, (uint)value)); }
        }

        public bool IsActualTest
        {
            get { int value; Interop.Check(NativeMethods.tr_test_is_actual_test(out value, m_Suite, Index)); return value != 0; }
            set { Interop.Check(NativeMethods.tr_test_set_actual_test(m_Suite, Index, value ? 1 : 0)); }
        }

        public void IncrAborts() { Interop.Check(NativeMethods.tr_test_incr_aborts(m_Suite, Index)); }
        public void IncrFailures() { Interop.Check(NativeMethods.tr_test_incr_failures(m_Suite, Index)); }
        public void IncrWarnings() { Interop.Check(NativeMethods.tr_test_incr_warnings(m_Suite, Index)); }
        public void IncrInfo() { Interop.Check(NativeMethods.tr_test_incr_info(m_Suite, Index)); }
        public void IncrUnknowns() { Interop.Check(NativeMethods.tr_test_incr_unknowns(m_Suite, Index)); }

        public void StartTime(long ticks) { Interop.Check(NativeMethods.tr_test_set_start_time(m_Suite, Index, ticks)); }
        public void StopTime(long ticks) { Interop.Check(NativeMethods.tr_test_set_stop_time(m_Suite, Index, ticks)); }

        /// <summary>The stored start time in ticks (whole seconds); 0 while unset.</summary>
        public long StartTime() { long value; Interop.Check(NativeMethods.tr_test_start_time(out value, m_Suite, Index)); return value; }
        /// <summary>The stored stop time in ticks (whole seconds); 0 while unset.</summary>
        public long StopTime() { long value; Interop.Check(NativeMethods.tr_test_stop_time(out value, m_Suite, Index)); return value; }

        public uint Duration
        {
            get { uint value; Interop.Check(NativeMethods.tr_test_duration(out value, m_Suite, Index)); return value; }
        }

        /// <summary>The test's duration to the microsecond (the JUnit file's time). Set, it is
        /// used as given (a negative one counts as zero); unset, it is measured with a monotonic
        /// clock from the StartTime call to the StopTime call, zero while either is unset.</summary>
        public TimeSpan Elapsed
        {
            get { long value; Interop.Check(NativeMethods.tr_test_elapsed_us(out value, m_Suite, Index)); return TimeSpan.FromTicks(value * 10); }
            set { Interop.Check(NativeMethods.tr_test_set_elapsed_us(m_Suite, Index, value.Ticks / 10)); }
        }

        /// <summary>Marks the record skipped: the test was not run, for the reason (null: none
        /// given). A skipped actual test whose status passes shows the "Skipped" badge and is
        /// neither passed nor failed; a failing status still makes it a failure.</summary>
        public void Skip(string reason = null) { Interop.Check(NativeMethods.tr_test_skip(m_Suite, Index, Interop.Utf8(reason))); }

        public bool IsSkipped
        {
            get { int value; Interop.Check(NativeMethods.tr_test_is_skipped(out value, m_Suite, Index)); return value != 0; }
        }

        /// <summary>The reason given to Skip; null when none (or an empty one) was given.</summary>
        public string SkipReason
        {
            get
            {
                string reason = Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_test_skip_reason(b, c, out l, m_Suite, Index); });
                return reason.Length == 0 ? null : reason;
            }
        }

        /// <summary>How the JUnit file names this case (classname and name); null keeps that
        /// part's default: the suite's name as classname, the record's name as name.</summary>
        public void SetJUnitIdentity(string className, string caseName)
        {
            Interop.Check(NativeMethods.tr_test_set_junit_identity(m_Suite, Index, Interop.Utf8(className), Interop.Utf8(caseName)));
        }
    }

    /// <summary>A suite log; dispose it to release the native suite.</summary>
    public sealed class Suite : IDisposable
    {
        private readonly SuiteHandle m_Handle;

        public Suite(string logName, string subPath, string folderName = null,
                     bool hasTestsToRun = true, string applicationName = null)
        {
            Interop.CheckVersion();
            SuiteHandle handle;
            int result = NativeMethods.tr_suite_create(out handle, Interop.Utf8(logName),
                Interop.Utf8(subPath), Interop.Utf8(folderName), hasTestsToRun ? 1 : 0,
                Interop.Utf8(applicationName));
            if (result < 0)
            {
                handle.Dispose();
                Interop.Check(result);
            }
            m_Handle = handle;
        }

        public void Dispose() { m_Handle.Dispose(); }

        public SuiteHandle Handle { get { return m_Handle; } }

        public string LogDirectory
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_log_directory(b, c, out l, m_Handle); }); }
        }

        public string LogFileName
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_log_file_name(b, c, out l, m_Handle); }); }
        }

        public string LogFileNameDateStamp
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_log_file_name_date_stamp(b, c, out l, m_Handle); }); }
        }

        /// <summary>The report file that CreateReport writes.</summary>
        public string ReportPath
        {
            get { return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_report_path(b, c, out l, m_Handle); }); }
        }

        public void SetSuiteName(string name) { Interop.Check(NativeMethods.tr_suite_set_suite_name(m_Handle, Interop.Utf8(name))); }
        public void SetOSVersion(string text) { Interop.Check(NativeMethods.tr_suite_set_os_version(m_Handle, Interop.Utf8(text))); }
        public void AddMeta(string name, string content) { Interop.Check(NativeMethods.tr_suite_add_meta(m_Handle, Interop.Utf8(name), Interop.Utf8(content))); }
        public void SetReleaseBuild(bool releaseBuild) { Interop.Check(NativeMethods.tr_suite_set_release_build(m_Handle, releaseBuild ? 1 : 0)); }

        /// <summary>Shows the DUT rows; a null text leaves its row out.</summary>
        public void SetDutInfo(string tid, string roomNumber, string testBed, string comments)
        {
            Interop.Check(NativeMethods.tr_suite_set_dut_info_exists(m_Handle, 1));
            Interop.Check(NativeMethods.tr_suite_set_dut_tid(m_Handle, Interop.Utf8(tid)));
            Interop.Check(NativeMethods.tr_suite_set_dut_room_number(m_Handle, Interop.Utf8(roomNumber)));
            Interop.Check(NativeMethods.tr_suite_set_dut_test_bed(m_Handle, Interop.Utf8(testBed)));
            Interop.Check(NativeMethods.tr_suite_set_dut_comments(m_Handle, Interop.Utf8(comments)));
        }

        /// <summary>Appends a record, opens its fragment file and returns it.</summary>
        public Test AddTest(string name)
        {
            int index;
            Interop.Check(NativeMethods.tr_suite_add_test(out index, m_Handle, Interop.Utf8(name)));
            return new Test(m_Handle, index);
        }

        /// <summary>The record at a 1-based index (checked when it is used).</summary>
        public Test TestAt(int index) { return new Test(m_Handle, index); }

        public int TestCount
        {
            get { int value; Interop.Check(NativeMethods.tr_suite_test_count(out value, m_Handle)); return value; }
        }

        public int FailedTestCount
        {
            get { int value; Interop.Check(NativeMethods.tr_suite_failed_test_count(out value, m_Handle)); return value; }
        }

        /// <summary>Actual tests skipped (counted neither as passed nor as failed).</summary>
        public int SkippedTestCount
        {
            get { int value; Interop.Check(NativeMethods.tr_suite_skipped_test_count(out value, m_Handle)); return value; }
        }

        public bool Passed
        {
            get { int value; Interop.Check(NativeMethods.tr_suite_passed(out value, m_Handle)); return value != 0; }
        }

        public void CreateReport() { Interop.Check(NativeMethods.tr_suite_create_report(m_Handle)); }
        /// <summary>Writes the JUnit XML file beside the report and returns its path.</summary>
        public string CreateJUnitFile()
        {
            return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_create_junit_file(b, c, out l, m_Handle); });
        }

        /// <summary>Writes the JUnit XML file to a folder (as "&lt;log file name&gt;.xml") or a
        /// file path and returns the path written.</summary>
        public string CreateJUnitFile(string path)
        {
            byte[] target = Interop.Utf8(path);
            return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_create_junit_file_at(b, c, out l, m_Handle, target); });
        }

        /// <summary>Why the JUnit file that ZK_JUNIT_REPORT asked for could not be written by the
        /// last CreateReport; null when it was written or not asked for.</summary>
        public string JUnitError
        {
            get
            {
                string error = Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_junit_error(b, c, out l, m_Handle); });
                return error.Length == 0 ? null : error;
            }
        }

        public void DeleteTempFiles() { Interop.Check(NativeMethods.tr_suite_delete_temp_files(m_Handle)); }

        /// <summary>Copies a file into the log directory and returns the copy's path.</summary>
        public string CopyToLogDir(string source)
        {
            byte[] path = Interop.Utf8(source);
            return Interop.ReadText(delegate(byte[] b, UIntPtr c, out UIntPtr l) { return NativeMethods.tr_suite_copy_to_log_dir(b, c, out l, m_Handle, path); });
        }
    }
}
