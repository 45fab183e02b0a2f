"""Tests of the Python binding against the built library (TESTREPORT_LIBRARY names it).

Each test gets a HOME of its own, so its Documents folder is a fresh temporary folder.
"""

import ctypes
import errno
import os
import re
import shutil
import tempfile
import threading
import unittest

import testreport
from testreport import Status, Suite, TestReportError

STAMP = r"\d{4}-\d\d-\d\d \d\d-\d\d-\d\d"
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                      os.pardir, "include", "testreport", "testreport.h")


class HomeSandbox(unittest.TestCase):
    """A temporary HOME, no XDG configuration and no stem directory for one test."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="testreport-py-")
        self.saved = {name: os.environ.get(name) for name in ("HOME", "XDG_CONFIG_HOME")}
        os.environ["HOME"] = self.home
        os.environ.pop("XDG_CONFIG_HOME", None)
        # The stem directory is process-wide: forget the previous test's.
        testreport.cleanup()

    def tearDown(self):
        testreport.cleanup()
        for name, value in self.saved.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        shutil.rmtree(self.home, ignore_errors=True)

    def stem(self):
        return os.path.join(self.home, "Documents", "Ombrel Test Suite", "ZK Reports")

    def read_report(self, suite):
        with open(suite.report_path, "rb") as report:
            return report.read().decode("utf-8")


def report_after_style_sheet(text):
    """The report from the end of its fixed style sheet on, with the rows that depend on
    the machine and the moment checked by pattern and masked."""
    head, _, rest = text.partition("\t</STYLE>\n")
    assert head.startswith("<HTML><HEAD>\n"), head[:40]
    for label, pattern in (("WORKSTATION", r"[^<\n]*"), ("DATE", r"\w+, \w+ \d{1,2}, \d{4}"),
                           ("TIME", r"\d\d:\d\d:\d\d [AP]M"), ("OPERATOR", r"[^<\n]*")):
        row = r"\t<DIV><STRONG>%s</STRONG>: %s<BR></DIV>\n" % (label, pattern)
        rest, count = re.subn(row, "\t<DIV><STRONG>%s</STRONG>: *<BR></DIV>\n" % label, rest)
        assert count == 1, label
    return rest


class FullSuite(HomeSandbox):
    """A whole run through the binding: markup characters, quotes and non-ASCII text in
    names, messages, metadata and DUT rows reach the report exactly."""

    def test_report_of_a_full_suite(self):
        with Suite("Py: Run/1", "Lab\\Py", "Grün", True, "Runner \"Ω\" & <co>") as suite:
            suite.set_suite_name("Suite <1> & 'Zürich'")
            suite.set_os_version("TestOS 1.0")
            suite.set_dut_info(tid="TID-Ω", room_number="R&D <2>", comments="“quoted”")
            suite.add_meta("Owner & <team>", "Ärger 'quoted'")
            suite.set_release_build(False)

            setup = suite.add_test("Setup")
            setup.generate_temp_header()
            setup.write(Status.INFO, "Connect")
            setup.incr_info()
            setup.close()

            first = suite.add_test("Prüfung <1> & \"2\"")
            first.actual = True
            first.start(0)
            first.generate_temp_header()
            first.write(Status.FAIL, "Wert <5> & \"6\" — 7°")
            first.incr_failures()
            first.write(Status.WARNING, "line 1\nline 2", "color: 'Blue'")
            first.incr_warnings()
            first.status = Status.FAIL
            first.stop(25_000_000)
            first.close()

            second = suite.add_test("Second")
            second.actual = True
            second.generate_temp_header()
            second.write(Status.INFO, "ok")
            second.incr_info()
            second.close()

            self.assertEqual((3, 2, 1, 1), (suite.record_count, suite.test_count,
                                            suite.passed_test_count, suite.failed_test_count))
            self.assertFalse(suite.passed)
            self.assertEqual((0, 1, 1, 2, 0), suite.log_stats)
            self.assertEqual(2, first.duration)
            self.assertEqual((0, 1, 1, 0, 0), first.counts)
            self.assertEqual("anchor_2", first.anchor)
            self.assertEqual("Prüfung <1> & \"2\"", first.name)

            suite.create_report()
            stamp = suite.log_file_name_date_stamp
            self.assertRegex(stamp, "^%s$" % STAMP)
            self.assertEqual("Py- Run-1 - " + stamp, suite.log_file_name)
            self.assertEqual(os.path.join(self.stem(), "Grün", "Lab", "Py", stamp),
                             suite.log_directory)
            self.assertEqual(os.path.join(suite.log_directory, suite.log_file_name + ".html"),
                             suite.report_path)
            self.assertEqual(self.stem(), testreport.stem_directory())
            system = os.uname()
            self.assertEqual("%s %s (%s)" % (system.sysname, system.release, system.machine),
                             testreport.os_text())
            text = self.read_report(suite)
            suite.delete_temp_files()
            self.assertFalse(os.path.exists(os.path.join(suite.log_directory, "temp")))

        name = "Py- Run-1 - " + stamp
        expected = (
            "\t<TITLE>%s</TITLE>\n"
            "\t<META name='Suite-Name' content='Suite <1> & &#39;Zürich&#39;' />\n"
            "\t<META name='Owner &amp; &lt;team&gt;' content='Ärger &#39;quoted&#39;' />\n"
            "\t<META name='Log-Name' content='%s.html' />\n"
            "\t<META name='Test-Count' content='2' />\n"
            "</HEAD>\n"
            "<BODY><DIV id='suite-summary'>\n"
            "\t<DIV style='color:#FF0000'><STRONG>APPLICATION</STRONG>: Runner \"Ω\" & <co><BR></DIV>\n"
            "\t<DIV><STRONG>TEST SUITE</STRONG>: Suite <1> & 'Zürich'<BR></DIV>\n"
            "\t<DIV><STRONG>OPERATING SYSTEM</STRONG>: TestOS 1.0<BR></DIV>\n"
            "\t<DIV><STRONG>WORKSTATION</STRONG>: *<BR></DIV>\n"
            "\t<DIV><STRONG>DATE</STRONG>: *<BR></DIV>\n"
            "\t<DIV><STRONG>TIME</STRONG>: *<BR></DIV>\n"
            "\t<DIV><STRONG>OPERATOR</STRONG>: *<BR></DIV>\n"
            "\t<DIV><STRONG>TEST ID NUMBER (TID)</STRONG>: TID-Ω<BR></DIV>\n"
            "\t<DIV><STRONG>ROOM NUMBER</STRONG>: R&D <2><BR></DIV>\n"
            "\t<DIV><STRONG>COMMENTS</STRONG>: “quoted”<BR></DIV>\n"
            "\t<DIV><STRONG>NUMBER OF TESTS</STRONG>: 2<BR></DIV>\n"
            "\t<DIV><STRONG>LOG NAME</STRONG>: %s<BR></DIV>\n"
            "\t<DIV><STRONG>RESULT</STRONG>: <A href='#anchor_2'>failed</A><BR></DIV>\n"
            "<HR>\n"
            "</DIV>\n"
            "<BR><BR>\n"
            "<DIV id='suite-output'>\n"
            "<DIV id='test-header'>Setup</DIV>\n"
            "<DIV class='test-details'>\n"
            "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>Connect</DIV></DIV>\n"
            "</DIV>\n"
            "<DIV id='test-header'><A  name='anchor_2'>Prüfung &lt;1&gt; &amp; &quot;2&quot;</A>"
            "<DIV class='test-fail'>Failed</DIV></DIV>\n"
            "<DIV class='test-details'>\n"
            "<DIV class='err_log'><DIV class='label'>FAIL</DIV><DIV class='content'>"
            "Wert &lt;5&gt; &amp; &quot;6&quot; — 7°</DIV></DIV>\n"
            "<DIV class='warn_log' style='color: &#39;Blue&#39;'><DIV class='label'>WARNING</DIV>"
            "<DIV class='content'>line 1\nline 2</DIV></DIV>\n"
            "</DIV>\n"
            "<DIV id='test-header'><A  name='anchor_3'>Second</A>"
            "<DIV class='test-pass'>Passed</DIV></DIV>\n"
            "<DIV class='test-details'>\n"
            "<DIV><DIV class='label'>INFO</DIV><DIV class='content'>ok</DIV></DIV>\n"
            "</DIV>\n"
            "</DIV>\n"
            "</BODY></HTML>\n") % (name, name, name)
        self.assertEqual(expected, report_after_style_sheet(text))

    def test_junit_file_of_a_suite(self):
        with Suite("J: Log", "Sub", app_name="Runner & <co>") as suite:
            suite.set_os_version("TestOS")
            first = suite.add_test("Prüfung <1>")
            first.actual = True
            first.generate_temp_header()
            first.write(Status.FAIL, "Wert \"5\" & 6")
            first.incr_failures()
            first.status = Status.FAIL
            first.close()
            second = suite.add_test("Second")
            second.actual = True
            second.generate_temp_header()
            second.write(Status.INFO, "ok")
            second.close()
            path = suite.create_junit_file()
            stamp = suite.log_file_name_date_stamp
            self.assertEqual(os.path.join(suite.log_directory, suite.log_file_name + ".xml"),
                             path)
            # Where CI collects it: a folder, or a file of its own name.
            folder = os.path.join(suite.log_directory, "ci")
            os.mkdir(folder)
            self.assertEqual(os.path.join(folder, suite.log_file_name + ".xml"),
                             suite.create_junit_file(folder))
            named = os.path.join(folder, "results.xml")
            self.assertEqual(named, suite.create_junit_file(named))
            for copy in (os.path.join(folder, suite.log_file_name + ".xml"), named):
                with open(path, "rb") as beside, open(copy, "rb") as written:
                    self.assertEqual(beside.read(), written.read())
        with open(path, "rb") as junit:
            text = junit.read().decode("utf-8")
        day, clock = stamp.split(" ")
        text, count = re.subn(r' hostname="[^"]*"', ' hostname="*"', text)
        self.assertEqual(1, count)
        text, count = re.subn(r'name="OPERATOR" value="[^"]*"', 'name="OPERATOR" value="*"', text)
        self.assertEqual(1, count)
        self.assertEqual(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<testsuites name="J- Log" tests="2" failures="1" errors="0" skipped="0" time="0.000">\n'
            '  <testsuite name="J- Log" tests="2" failures="1" errors="0" skipped="0" time="0.000"'
            ' timestamp="%sT%s" hostname="*">\n'
            '    <properties>\n'
            '      <property name="APPLICATION" value="Runner &amp; &lt;co&gt;"/>\n'
            '      <property name="OPERATING SYSTEM" value="TestOS"/>\n'
            '      <property name="OPERATOR" value="*"/>\n'
            '      <property name="REPORT FILE" value="J- Log - %s.html"/>\n'
            '    </properties>\n'
            '    <testcase classname="J- Log" name="Prüfung &lt;1&gt;" time="0.000">\n'
            '      <failure type="FAIL" message="Wert &quot;5&quot; &amp; 6">'
            'FAIL: Wert "5" &amp; 6\n'
            '</failure>\n'
            '      <system-out>FAIL: Wert "5" &amp; 6\n'
            '</system-out>\n'
            '    </testcase>\n'
            '    <testcase classname="J- Log" name="Second" time="0.000">\n'
            '      <system-out>INFO: ok\n'
            '</system-out>\n'
            '    </testcase>\n'
            '  </testsuite>\n'
            '</testsuites>\n' % (day, clock.replace("-", ":"), stamp), text)

    def test_closed_suite_refuses_use(self):
        suite = Suite("Closed", "Sub")
        test = suite.add_test("T")
        suite.close()
        suite.close()
        with self.assertRaises(ValueError):
            test.write(Status.INFO, "late")
        with self.assertRaises(ValueError):
            suite.log_directory

    def test_invalid_utf8_in_a_dut_text_becomes_replacement_characters(self):
        with Suite("DUT", "Sub") as suite:
            suite.set_dut_info(tid=b"A\xffB\xe2\x82C")
            suite.create_report()
            lines = self.read_report(suite).split("\n")
        self.assertIn("\t<DIV><STRONG>TEST ID NUMBER (TID)</STRONG>: A\ufffdB\ufffdC<BR></DIV>",
                      lines)

    def test_library_version_and_clock(self):
        self.assertEqual(testreport.VERSION_MAJOR, testreport.library_version() // 1000000)
        self.assertGreater(testreport.now(), 16_000_000_000_000_000)
        self.assertTrue(testreport.is_passing_status(Status.WARNING))
        self.assertFalse(testreport.is_passing_status(Status.PASS | Status.ABORT))


class Declarations(unittest.TestCase):
    """ctypes guesses int for an undeclared result, which cuts a 64-bit pointer: every
    function of the header is declared with its argument and result types."""

    def test_every_function_of_the_header_is_declared(self):
        with open(HEADER, encoding="utf-8") as declarations:
            names = re.findall(r"TESTREPORT_API [^(;]*?\b(tr_\w+)\(", declarations.read())
        self.assertGreater(len(names), 60)
        for name in names:
            with self.subTest(name=name):
                self.assertIsNotNone(getattr(testreport._lib, name).argtypes)
                self.assertIn(name, testreport._declared)


class HeaderValues(unittest.TestCase):
    """The binding writes the header's values again: they are compared with the header's
    own #define lines, so that neither changes alone."""

    def test_status_is_the_headers_status_values(self):
        with open(HEADER, encoding="utf-8") as header:
            defines = re.findall(r"^#define TR_STATUS_(\w+)\s+(\S+)", header.read(), re.MULTILINE)
        self.assertGreater(len(defines), 1)
        self.assertEqual({name: int(value.rstrip("uU"), 0) for name, value in defines},
                         {name: int(member) for name, member in Status.__members__.items()})


class ErrorPaths(HomeSandbox):
    """Each failure reaches Python as TestReportError with its code and the library's
    whole text, and the process and the suite live on."""

    def assertFails(self, code, text, call, *arguments):
        with self.assertRaises(TestReportError) as caught:
            call(*arguments)
        self.assertEqual((code, text), (caught.exception.code, caught.exception.text))

    def test_documents_that_is_a_file_fails_the_temporary_directory(self):
        with open(os.path.join(self.home, "Documents"), "w") as blocker:
            blocker.write("not a folder\n")
        with self.assertRaises(TestReportError) as caught:
            Suite("Log", "Sub\\Path")
        self.assertEqual(testreport.ETEMPDIR, caught.exception.code)
        directory = os.path.join(self.stem(), "Sub", "Path")
        self.assertRegex(caught.exception.text, r"\A%s\Z" % (
            re.escape("Error creating temporary log directory: %s/" % directory) + STAMP +
            re.escape(".\nError code: %d (%s)" % (errno.ENOTDIR, os.strerror(errno.ENOTDIR)))))
        # The process lives on and the next suite works.
        os.remove(os.path.join(self.home, "Documents"))
        with Suite("Log", "Other") as suite:
            suite.add_test("T").close()

    def test_removed_fragment_fails_the_report_with_a_stream_error(self):
        with Suite("Log", "Sub") as suite:
            test = suite.add_test("Gone")
            test.close()
            os.remove(test.file_name)
            self.assertFails(testreport.EIO, "basic_ios::clear: iostream error",
                             suite.create_report)
            with self.assertRaises(TestReportError) as caught:
                suite.create_junit_file()
            self.assertEqual(testreport.EIO, caught.exception.code)
            self.assertEqual(1, suite.record_count)

    def test_index_outside_the_records_is_a_range_error(self):
        with Suite("Log", "Sub") as suite:
            suite.add_test("Only")
            for index in (0, 2, -1):
                with self.subTest(index=index):
                    self.assertFails(testreport.ERANGE,
                                     "tr_test_write: no test at index %d (the suite has 1)" % index,
                                     suite.test(index).write, Status.INFO, "x")
            self.assertFails(testreport.ERANGE,
                             "tr_test_status: no test at index 9 (the suite has 1)",
                             lambda: suite.test(9).status)
            suite.test(1).write(Status.INFO, "still fine")

    def test_null_arguments_are_invalid(self):
        lib = testreport._lib
        cases = [
            ("tr_suite_add_test: suite is null", lib.tr_suite_add_test, None, None, b"T"),
            ("tr_suite_create: log_name is null", lib.tr_suite_create,
             ctypes.byref(ctypes.c_void_p()), None, b"Sub", None, 1, None),
        ]
        with Suite("Log", "Sub") as suite:
            suite.add_test("T")
            cases.append(("tr_test_write: message is null", lib.tr_test_write, suite._handle, 1,
                          int(Status.INFO), None, None))
            cases.append(("tr_suite_report_path: len is null", lib.tr_suite_report_path, None, 0,
                          None, suite._handle))
            for text, call, *arguments in cases:
                with self.subTest(text=text):
                    self.assertFails(testreport.EINVAL, text, call, *arguments)

    def test_failed_copy_keeps_the_library_text(self):
        with Suite("Log", "Sub") as suite:
            with self.assertRaises(TestReportError) as caught:
                suite.copy_to_log_dir(os.path.join(self.home, "missing.vif"))
            self.assertEqual(testreport.EIO, caught.exception.code)
            self.assertFalse(caught.exception.text.startswith("tr_"))
            source = os.path.join(self.home, "present.vif")
            with open(source, "w") as vif:
                vif.write("vif\n")
            copy = suite.copy_to_log_dir(source)
            self.assertEqual(os.path.join(suite.log_directory, "present.vif"), copy)
            self.assertTrue(os.path.isfile(copy))


class Recovery(HomeSandbox):
    """A run that never made its report gets it from the recovery; a live run and a folder
    without a run are refused with the recovery's own text."""

    def test_report_of_a_run_that_stopped_before_its_report(self):
        suite = Suite("Dead run", "Sub")
        test = suite.add_test("Interrupted")
        test.actual = True
        test.generate_temp_header()
        test.write(Status.INFO, "Written before the end & kept")
        directory = suite.log_directory
        report = suite.report_path
        with self.assertRaises(TestReportError) as caught:
            testreport.recover_report(directory)
        self.assertEqual((testreport.EBUSY, "The run in %s is still alive." % directory),
                         (caught.exception.code, caught.exception.text))

        suite.close()  # the run's lock goes with the suite, as with a dead process
        self.assertEqual(report, testreport.recover_report(directory))
        lines = self.read_report_at(report).split("\n")
        self.assertIn("<DIV><DIV class='label'>INFO</DIV><DIV class='content'>"
                      "Written before the end &amp; kept</DIV></DIV>", lines)
        self.assertEqual("</BODY></HTML>", lines[-2])

    def test_folder_without_a_run_is_refused(self):
        missing = os.path.join(self.home, "no run")
        with self.assertRaises(TestReportError) as caught:
            testreport.recover_report(missing)
        self.assertEqual(
            (testreport.ENOENT,
             "No run to recover in %s: it has no temporary directory." % missing),
            (caught.exception.code, caught.exception.text))

    def read_report_at(self, path):
        with open(path, "rb") as report:
            return report.read().decode("utf-8")


# 2024-01-02 03:04:05 UTC in ticks, and the ticks of one second.
SOME_SECOND = 17041646450000000
TICKS_PER_SECOND = 10000000


class SkipAndTimes(HomeSandbox):
    """The skip mark and its reason, the stored times, the sub-second elapsed time and the
    JUnit identity of a record, and the suite's skipped count and JUnit write failure."""

    def test_skip_mark_and_reason(self):
        cases = [
            ("given a reason", ("needs the DUT on port 3 €",), "needs the DUT on port 3 €"),
            ("reason as bytes", (b"not wired",), "not wired"),
            ("no reason", (), None),
            ("explicitly none", (None,), None),
            ("an empty reason", ("",), None),
        ]
        with Suite("Skips", "Sub") as suite:
            fresh = suite.add_test("Not skipped")
            self.assertEqual((False, None), (fresh.skipped, fresh.skip_reason))
            for name, arguments, reason in cases:
                with self.subTest(name=name):
                    test = suite.add_test(name)
                    test.skip(*arguments)
                    self.assertEqual((True, reason), (test.skipped, test.skip_reason))
                    test.reset()  # the mark stays
                    self.assertEqual((True, reason), (test.skipped, test.skip_reason))
            self.assertFails(testreport.ERANGE,
                             "tr_test_skip: no test at index 9 (the suite has 6)",
                             suite.test(9).skip, "x")

    def test_skipped_tests_are_counted_apart_and_show_their_badge(self):
        records = [
            # name, actual, status, skipped
            ("Passed", True, Status.PASS, False),
            ("Skipped", True, Status.PASS, True),
            ("Skipped with a warning", True, Status.WARNING, True),
            ("Skipped but failed", True, Status.FAIL, True),
            ("Skipped section", False, Status.PASS, True),
        ]
        with Suite("Skip counts", "Sub") as suite:
            for name, actual, status, skipped in records:
                test = suite.add_test(name)
                test.actual = actual
                test.status = status
                if skipped:
                    test.skip("not wired")
                test.close()
            self.assertEqual((5, 4, 1, 1, 2),
                             (suite.record_count, suite.test_count, suite.passed_test_count,
                              suite.failed_test_count, suite.skipped_test_count))
            suite.create_report()
            lines = self.read_report(suite).split("\n")
            headers = [line for line in lines if line.startswith("<DIV id='test-header'><A ")]
            # The badge's look is the report's own: its class and text are compared here.
            badges = [re.sub(r"<DIV class='([a-z-]+)'[^>]*>", r"<DIV class='\1'>", line)
                      for line in headers]
            self.assertEqual(
                ["<DIV id='test-header'><A  name='anchor_1'>Passed</A>"
                 "<DIV class='test-pass'>Passed</DIV></DIV>",
                 "<DIV id='test-header'><A  name='anchor_2'>Skipped</A>"
                 "<DIV class='test-skip'>Skipped</DIV></DIV>",
                 "<DIV id='test-header'><A  name='anchor_3'>Skipped with a warning</A>"
                 "<DIV class='test-skip'>Skipped</DIV></DIV>",
                 "<DIV id='test-header'><A  name='anchor_4'>Skipped but failed</A>"
                 "<DIV class='test-fail'>Failed</DIV></DIV>"], badges)

    def test_stored_times_are_whole_seconds(self):
        with Suite("Times", "Sub") as suite:
            test = suite.add_test("Timed")
            self.assertEqual((0, 0, 0.0), (test.start_time, test.stop_time, test.elapsed))
            test.start(SOME_SECOND + 1234567)
            test.stop(SOME_SECOND + 3 * TICKS_PER_SECOND + 9999999)
            self.assertEqual((SOME_SECOND, SOME_SECOND + 3 * TICKS_PER_SECOND, 3),
                             (test.start_time, test.stop_time, test.duration))
            # Times that name other moments than the calls': their whole seconds.
            self.assertEqual(3.0, test.elapsed)
            test.reset()
            self.assertEqual((0, 0, 0.0), (test.start_time, test.stop_time, test.elapsed))

    def test_elapsed_time_is_kept_to_the_microsecond(self):
        cases = [(0.9, 0.9), (0.0005, 0.0005), (1.0000004, 1.0), (12.3456789, 12.345679),
                 (0.0, 0.0), (-2.5, 0.0), (86400.0, 86400.0)]
        with Suite("Elapsed", "Sub") as suite:
            test = suite.add_test("Timed")
            for given, read in cases:
                with self.subTest(given=given):
                    test.elapsed = given
                    self.assertEqual(read, test.elapsed)

    def test_junit_identity_is_taken(self):
        with Suite("Identity", "Sub") as suite:
            test = suite.add_test("Case")
            test.set_junit_identity("Hub.Power", "Reset under load")
            test.set_junit_identity(None, None)
            self.assertFails(testreport.ERANGE,
                             "tr_test_set_junit_identity: no test at index 2 (the suite has 1)",
                             suite.test(2).set_junit_identity, "A", "B")

    def test_junit_error_tells_a_failed_automatic_junit_file(self):
        cases = [
            ("not asked for", None, False),
            ("written beside the report", "1", False),
            ("into a folder that does not exist", "missing/folder/run.xml", True),
        ]
        saved = os.environ.get("ZK_JUNIT_REPORT")
        try:
            for name, value, fails in cases:
                with self.subTest(name=name), Suite("JUnit " + name, "Sub") as suite:
                    if value is None:
                        os.environ.pop("ZK_JUNIT_REPORT", None)
                    else:
                        os.environ["ZK_JUNIT_REPORT"] = (
                            os.path.join(self.home, value) if "/" in value else value)
                    suite.add_test("Only").close()
                    suite.create_report()  # the report is written whatever the JUnit file does
                    self.assertTrue(os.path.isfile(suite.report_path))
                    # The reason's words are the JUnit writer's; here: whether one is told.
                    self.assertEqual(fails, suite.junit_error is not None, suite.junit_error)
                    self.assertNotEqual("", suite.junit_error)
        finally:
            if saved is None:
                os.environ.pop("ZK_JUNIT_REPORT", None)
            else:
                os.environ["ZK_JUNIT_REPORT"] = saved

    def assertFails(self, code, text, call, *arguments):
        with self.assertRaises(TestReportError) as caught:
            call(*arguments)
        self.assertEqual((code, text), (caught.exception.code, caught.exception.text))


class Threads(HomeSandbox):
    """ctypes lets go of the GIL during each call: two threads really write at once."""

    def test_two_threads_write_two_tests_of_one_suite(self):
        count = 300
        with Suite("Threads", "Sub") as suite:
            tests = [suite.add_test("T%d" % n) for n in (1, 2)]
            for test in tests:
                test.generate_temp_header()
            start = threading.Barrier(2)
            errors = []

            def write(test):
                try:
                    start.wait()
                    for i in range(count):
                        test.write(Status.INFO, "%s message %d" % (test.name, i))
                        test.incr_info()
                except Exception as error:  # reported below, on the main thread
                    errors.append(error)

            threads = [threading.Thread(target=write, args=(test,)) for test in tests]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            self.assertEqual([], errors)
            for test in tests:
                test.close()
            suite.create_report()
            text = self.read_report(suite)

        for test_name in ("T1", "T2"):
            section = text.split("<DIV id='test-header'>%s</DIV>\n" % test_name)[1]
            lines = section.split("\n")[1:count + 1]
            self.assertEqual(
                ["<DIV><DIV class='label'>INFO</DIV><DIV class='content'>%s message %d</DIV></DIV>"
                 % (test_name, i) for i in range(count)], lines)

    def test_error_texts_are_per_thread(self):
        lib = testreport._lib
        with Suite("Threads", "Sub") as suite:
            suite.add_test("Only")
            handle = suite._handle
            both_failed = threading.Barrier(2)
            seen = {}

            def fail(name, call):
                try:
                    call()
                except TestReportError:
                    pass
                both_failed.wait()
                seen[name] = lib.tr_last_error().decode("utf-8")

            threads = [
                threading.Thread(target=fail, args=("range", lambda: lib.tr_test_open(handle, 5))),
                threading.Thread(target=fail, args=("null", lambda: lib.tr_test_open(None, 1))),
            ]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        self.assertEqual({"range": "tr_test_open: no test at index 5 (the suite has 1)",
                          "null": "tr_test_open: suite is null"}, seen)


if __name__ == "__main__":
    unittest.main()
