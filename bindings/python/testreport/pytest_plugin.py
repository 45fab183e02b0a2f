"""The pytest plugin: `pytest --testreport` writes one report of the session.

Each test is one record, named by its node id and marked as an actual test; it passes or
fails as pytest's reports of it say (messages are counted, but do not change the verdict),
and is skipped where pytest's --junitxml counts it skipped: a skip, a skipif and an xfail
(with pytest's reason, also as an info line); an xpass passes, a strict one fails. Its
elapsed time is the sum of pytest's durations of its phases, and the JUnit file names it
as --junitxml does (classname "tests.test_hub.TestPort", name "test_volts[3.3]").
Failure texts (cut at MAX_FAILURE_LINES lines) are FAIL lines, errors in fixture set-up and
tear-down fail the record, `logging` records of the test are messages by level (DEBUG and
INFO info, WARNING warning, ERROR and CRITICAL failures), captured stdout and stderr are
info lines, and `record_property` items are info lines "property name=value". The fixtures
`testreport_record` and `testreport_suite` let a test write messages of its own and set
the report head's DUT rows and metadata.

Every process (the controller and each pytest-xdist worker) collects a test's messages and
sends them with pytest's reports of the test; only the controlling process writes the
report, one record per test in the order the tests finish.

A killed run (SIGKILL, a power cut) is rebuilt by testreport-recover. In a run without
workers the controller opens a test's record, with its name, when the test's set-up begins
and writes the rest when its tear-down has been reported, so the recovered report shows the
test that was running, as for any other application. With -n (pytest-xdist) tests finish
interleaved and a record is written only once its test has finished: the recovered report
of a killed -n run holds the finished tests only, and loses the tests that were running.
"""

import logging
import os
import re
import shutil
import sys
from typing import Any, Callable, Dict, Generator, Iterator, List, Optional, Tuple, TypeVar, cast

import pytest

import testreport
from testreport import Status

#: A failure text longer than this is cut, and the cut is said in a last line.
MAX_FAILURE_LINES = 200

#: The report's attribute that carries one phase's messages: (status, text) pairs.
_MESSAGES = "testreport_messages"
#: The report's attribute that carries the suite calls made since the last report.
_SUITE_CALLS = "testreport_suite_calls"
_WORKER_LINE = re.compile(r"^\[gw\d+\] .* -- Python ")
_ITEM_MESSAGES = pytest.StashKey[List[Tuple[int, str]]]()

_Message = Tuple[int, str]
_Function = TypeVar("_Function", bound=Callable[..., Any])


def _hookwrapper(function: _Function) -> _Function:
    """pytest.hookimpl(hookwrapper=True), with the function's type kept."""
    return cast(_Function, pytest.hookimpl(hookwrapper=True)(function))


_SuiteCall = Tuple[str, List[Optional[str]]]


def _log_status(level: int) -> Status:
    """The status of a `logging` record of this level."""
    if level >= logging.ERROR:
        return Status.FAIL
    if level >= logging.WARNING:
        return Status.WARNING
    return Status.INFO


def _is_on(value: str) -> bool:
    # As the GoogleTest listener reads TESTREPORT: "0", "false", "no", "off" switch it off.
    return value.lower() not in ("0", "false", "no", "off")


def _environment(name: str) -> Optional[str]:
    value = os.environ.get(name)
    return value if value else None


def pytest_addoption(parser: pytest.Parser) -> None:
    """The plugin's options, named as the GoogleTest listener's flags."""
    group = parser.getgroup("testreport", "HTML test report (testreport)")
    enabled = _environment("TESTREPORT")
    group.addoption("--testreport", action="store_true", dest="testreport",
                    default=_is_on(enabled) if enabled else False,
                    help="write one HTML report of the session (environment: TESTREPORT)")
    group.addoption("--testreport-name", dest="testreport_name", metavar="NAME",
                    default=_environment("TESTREPORT_NAME") or "pytest",
                    help="the report's log name (default: pytest; TESTREPORT_NAME)")
    group.addoption("--testreport-path", dest="testreport_path", metavar="SUB_PATH",
                    default=_environment("TESTREPORT_PATH") or "pytest",
                    help="the sub-path under the report folder, levels separated by / or \\ "
                         "(default: pytest; TESTREPORT_PATH)")
    group.addoption("--testreport-folder", dest="testreport_folder", metavar="NAME",
                    default=_environment("TESTREPORT_FOLDER"),
                    help="the run folder's name (default: the library's; TESTREPORT_FOLDER)")
    group.addoption("--testreport-junit", dest="testreport_junit", metavar="PATH", nargs="?",
                    const="", default=None,
                    help="also write the JUnit XML file, beside the report or, with "
                         "--testreport-junit=PATH, copied to PATH")


class TestRecord:
    """What a test writes into its own record (the `testreport_record` fixture).

    The messages travel with pytest's report of the test phase they were written in, so
    they reach the report from a pytest-xdist worker too; without --testreport they are
    dropped.
    """

    def __init__(self, messages: List[_Message]) -> None:
        self._messages = messages

    def write(self, status: int, message: str) -> None:
        """Appends one message of this status (a testreport.Status) to the record."""
        self._messages.append((int(status), str(message)))

    def info(self, message: str) -> None:
        """Appends an INFO message."""
        self.write(Status.INFO, message)

    def warning(self, message: str) -> None:
        """Appends a WARNING message."""
        self.write(Status.WARNING, message)

    def fail(self, message: str) -> None:
        """Appends a FAIL message (counted as a failure; the verdict stays pytest's)."""
        self.write(Status.FAIL, message)


class TestSuiteHead:
    """The report head's rows that tests may set (the `testreport_suite` fixture); the
    calls reach the report with the next report of a test, from any process."""

    def __init__(self, calls: List[_SuiteCall]) -> None:
        self._calls = calls

    def set_suite_name(self, name: str) -> None:
        """The report's suite name."""
        self._calls.append(("set_suite_name", [name]))

    def add_meta(self, name: str, content: str) -> None:
        """Appends one metadata item to the report head."""
        self._calls.append(("add_meta", [name, content]))

    def set_dut_info(self, tid: Optional[str] = None, room_number: Optional[str] = None,
                     test_bed: Optional[str] = None, comments: Optional[str] = None) -> None:
        """The device-under-test rows of the report head."""
        self._calls.append(("set_dut_info", [tid, room_number, test_bed, comments]))


class _Pending:
    """What the controller knows of a test whose tear-down report has not come yet."""

    def __init__(self) -> None:
        #: The record opened when the test began, in a run without pytest-xdist workers.
        self.test: Optional[testreport.Test] = None
        self.lines: List[_Message] = []
        self.failed = False
        self.skip_reason: Optional[str] = None
        self.junit_skip_message = ""
        self.seconds = 0.0


def _longrepr_lines(report: pytest.TestReport) -> List[str]:
    lines = [line for line in report.longreprtext.splitlines() if line.strip()]
    if len(lines) > MAX_FAILURE_LINES:
        cut = len(lines) - MAX_FAILURE_LINES
        lines = lines[:MAX_FAILURE_LINES] + ["... (%d more lines)" % cut]
    return lines


def _skip_reason(report: pytest.TestReport) -> str:
    """The info line of a skipped or xfailed test."""
    if hasattr(report, "wasxfail"):
        reason = _junit_skip_message(report)
        return "xfail: %s" % reason if reason else "xfail"
    longrepr = report.longrepr
    if isinstance(longrepr, (tuple, list)) and len(longrepr) == 3:
        return str(longrepr[2])
    return report.longreprtext


def _junit_skip_message(report: pytest.TestReport) -> str:
    """The skip reason as pytest's --junitxml gives it in <skipped message=...>."""
    if hasattr(report, "wasxfail"):
        reason = str(report.wasxfail)
        return reason[len("reason: "):] if reason.startswith("reason: ") else reason
    longrepr = report.longrepr
    reason = str(longrepr[2]) if isinstance(longrepr, (tuple, list)) and len(longrepr) == 3 \
        else report.longreprtext
    return reason[len("Skipped: "):] if reason.startswith("Skipped: ") else reason


def junit_identity(nodeid: str, prefix: Optional[str] = None) -> Tuple[str, str]:
    """(classname, name) of a node id as pytest's --junitxml writes them: the file's path
    dotted without ".py", then the classes; the test's name with its parameters."""
    path, bracket, parameters = nodeid.partition("[")
    names = path.split("::")
    names[0] = re.sub(r"\.py$", "", names[0].replace("/", "."))
    names[-1] += bracket + parameters
    classnames = names[:-1]
    if prefix:
        classnames.insert(0, prefix)
    return ".".join(classnames), names[-1]


class _Session:
    """The report of one session, held by the controlling process."""

    def __init__(self, config: pytest.Config) -> None:
        self._config = config
        self._suite: Optional[testreport.Suite] = None
        self._pending: Dict[str, _Pending] = {}
        self.report_path: Optional[str] = None
        self.junit_path: Optional[str] = None
        # --junitprefix, when pytest's own JUnit writer is there to have it.
        self._junit_prefix: Optional[str] = getattr(config.option, "junitprefix", None)
        option = config.option
        try:
            self._suite = testreport.Suite(option.testreport_name, option.testreport_path,
                                           option.testreport_folder, True, "pytest")
            self._suite.set_os_version(testreport.os_text())
        except testreport.TestReportError as error:
            self._fail(error)

    def _fail(self, error: Exception) -> None:
        """The report of this session ends here; the fragments written so far stay."""
        sys.stderr.write("testreport: no report for this run: %s\n" % error)
        if self._suite is not None:
            self._suite.close()
        self._suite = None

    def begin(self, nodeid: str) -> None:
        """A test this process runs begins: its record is opened with its fragment head, so
        that the journal has it open until the test's tear-down report closes it."""
        if self._suite is None:
            return
        try:
            pending = _Pending()
            pending.test = self._suite.add_test(nodeid)
            self._pending[nodeid] = pending
            pending.test.generate_temp_header()
        except testreport.TestReportError as error:
            self._fail(error)

    def take(self, report: pytest.TestReport) -> None:
        """One phase's report of a test, from this process or a worker."""
        if self._suite is None:
            return
        try:
            self._apply_suite_calls(getattr(report, _SUITE_CALLS, []))
            pending = self._pending.setdefault(report.nodeid, _Pending())
            self._note(pending, report)
            if report.when == "teardown":
                del self._pending[report.nodeid]
                self._write(report.nodeid, pending, list(report.user_properties))
        except testreport.TestReportError as error:
            self._fail(error)

    def _apply_suite_calls(self, calls: List[_SuiteCall]) -> None:
        assert self._suite is not None
        for name, arguments in calls:
            if name == "set_suite_name":
                self._suite.set_suite_name(arguments[0])
            elif name == "add_meta":
                self._suite.add_meta(str(arguments[0]), str(arguments[1]))
            elif name == "set_dut_info":
                tid, room_number, test_bed, comments = arguments
                self._suite.set_dut_info(tid=tid, room_number=room_number, test_bed=test_bed,
                                         comments=comments)

    @staticmethod
    def _note(pending: _Pending, report: pytest.TestReport) -> None:
        pending.seconds += report.duration
        if report.failed:
            pending.failed = True
            if report.when != "call":
                pending.lines.append((Status.FAIL, "ERROR at %s of %s" % (
                    "setup" if report.when == "setup" else "teardown", report.nodeid)))
            for line in _longrepr_lines(report):
                # pytest-xdist names the worker and its Python first: no failure text.
                worker = _WORKER_LINE.match(line) is not None
                pending.lines.append((Status.INFO if worker else Status.FAIL, line))
        elif report.skipped:
            pending.skip_reason = _skip_reason(report)
            pending.junit_skip_message = _junit_skip_message(report)
        elif hasattr(report, "wasxfail"):
            pending.lines.append((Status.INFO, "XPASS %s" % report.wasxfail))
        pending.lines.extend((int(status), text) for status, text in
                             getattr(report, _MESSAGES, []))
        for title, content in report.sections:
            for stream in ("stdout", "stderr"):
                if title == "Captured %s %s" % (stream, report.when):
                    pending.lines.extend((Status.INFO, "%s: %s" % (stream, line))
                                         for line in content.splitlines())

    def _write(self, nodeid: str, pending: _Pending,
               properties: List[Tuple[str, object]]) -> None:
        assert self._suite is not None
        skipped = pending.skip_reason is not None and not pending.failed
        test = pending.test
        if test is None:
            test = self._suite.add_test(nodeid)
        stop = testreport.now()
        test.start(stop - int(pending.seconds * 10000000))
        test.stop(stop)
        test.actual = True
        test.elapsed = pending.seconds
        test.set_junit_identity(*junit_identity(nodeid, self._junit_prefix))
        if skipped:
            test.skip(pending.junit_skip_message or None)
        if pending.test is None:
            test.generate_temp_header()
        lines = list(pending.lines)
        if skipped:
            lines.insert(0, (Status.INFO, str(pending.skip_reason)))
        lines.extend((Status.INFO, "property %s=%s" % (name, value))
                     for name, value in properties)
        for status, text in lines:
            test.write(status, text)
            if status & Status.FAIL:
                test.incr_failures()
            elif status & Status.ABORT:
                test.incr_aborts()
            elif status & Status.WARNING:
                test.incr_warnings()
            elif status == Status.UNKNOWN:
                test.incr_unknowns()
            else:
                test.incr_info()
        # pytest's verdict: an ERROR logged by a passing test is a message, no verdict.
        test.status = Status.FAIL if pending.failed else Status.PASS
        test.close()

    def finish(self) -> None:
        """Writes the tests that never finished (a crashed worker), the report and the
        JUnit file."""
        if self._suite is None:
            return
        try:
            for nodeid, pending in list(self._pending.items()):
                pending.failed = True
                pending.lines.append((Status.FAIL, "the test did not finish"))
                self._write(nodeid, pending, [])
            self._pending.clear()
            self._suite.create_report()
            self.report_path = self._suite.report_path
            junit = self._config.option.testreport_junit
            if junit is not None:
                self.junit_path = self._suite.create_junit_file()
                if junit:
                    shutil.copyfile(self.junit_path, junit)
                    self.junit_path = os.path.abspath(junit)
            # The fragments are the only copy of the messages until the report exists.
            self._suite.delete_temp_files()
            self._suite.close()
            self._suite = None
        except (testreport.TestReportError, OSError) as error:
            self._fail(error)


class _Collector(logging.Handler):
    """Hands the `logging` records of one test phase to the test's messages."""

    def __init__(self, messages: List[_Message]) -> None:
        super().__init__(logging.NOTSET)
        self._messages = messages

    def emit(self, record: logging.LogRecord) -> None:
        try:
            text = record.getMessage()
        except Exception:  # a bad format argument: logging's own text for it
            text = str(record.msg)
        self._messages.append((int(_log_status(record.levelno)), text))


class _Plugin:
    """The plugin object of one process; registered only with --testreport."""

    def __init__(self, config: pytest.Config) -> None:
        self._worker = hasattr(config, "workerinput")
        self._session = None if self._worker else _Session(config)
        self._suite_calls: List[_SuiteCall] = []

    def suite_head(self) -> TestSuiteHead:
        return TestSuiteHead(self._suite_calls)

    @_hookwrapper
    def pytest_runtest_setup(self, item: pytest.Item) -> Iterator[None]:
        # Called only in the process that runs the test: with pytest-xdist, in a worker,
        # which has no session; the controller then opens no record before the test ends.
        if self._session is not None:
            self._session.begin(item.nodeid)
        yield from self._collecting(item)

    @_hookwrapper
    def pytest_runtest_call(self, item: pytest.Item) -> Iterator[None]:
        yield from self._collecting(item)

    @_hookwrapper
    def pytest_runtest_teardown(self, item: pytest.Item) -> Iterator[None]:
        yield from self._collecting(item)

    @staticmethod
    def _collecting(item: pytest.Item) -> Iterator[None]:
        handler = _Collector(item.stash.setdefault(_ITEM_MESSAGES, []))
        root = logging.getLogger()
        root.addHandler(handler)
        try:
            yield
        finally:
            root.removeHandler(handler)

    @_hookwrapper
    def pytest_runtest_makereport(self, item: pytest.Item, call: pytest.CallInfo[None]
                                  ) -> Generator[None, Any, None]:
        outcome = yield
        report = outcome.get_result()
        messages: List[_Message] = item.stash.get(_ITEM_MESSAGES, [])
        setattr(report, _MESSAGES, [list(message) for message in messages])
        messages.clear()
        setattr(report, _SUITE_CALLS, [[name, arguments] for name, arguments in
                                       self._suite_calls])
        self._suite_calls.clear()

    def pytest_runtest_logreport(self, report: pytest.TestReport) -> None:
        if self._session is not None:
            self._session.take(report)

    def pytest_sessionfinish(self) -> None:
        if self._session is not None:
            self._session.finish()

    def pytest_terminal_summary(self, terminalreporter: Any) -> None:
        if self._session is None:
            return
        if self._session.report_path:
            terminalreporter.write_line("testreport: %s" % self._session.report_path)
        if self._session.junit_path:
            terminalreporter.write_line("testreport junit: %s" % self._session.junit_path)


_PLUGIN_NAME = "testreport-session"


def pytest_configure(config: pytest.Config) -> None:
    """Registers the plugin's hooks when --testreport is given."""
    if config.option.testreport:
        config.pluginmanager.register(_Plugin(config), _PLUGIN_NAME)


def _plugin(request: pytest.FixtureRequest) -> Optional[_Plugin]:
    plugin = request.config.pluginmanager.get_plugin(_PLUGIN_NAME)
    return plugin if isinstance(plugin, _Plugin) else None


@pytest.fixture
def testreport_record(request: pytest.FixtureRequest) -> TestRecord:
    """The test's own record, to write classified messages into."""
    if _plugin(request) is None:
        return TestRecord([])
    item = request.node
    return TestRecord(item.stash.setdefault(_ITEM_MESSAGES, []))


@pytest.fixture(scope="session")
def testreport_suite(request: pytest.FixtureRequest) -> TestSuiteHead:
    """The report head of the session: its suite name, DUT rows and metadata."""
    plugin = _plugin(request)
    return plugin.suite_head() if plugin is not None else TestSuiteHead([])
