"""Python binding of the test report library through its C interface (ctypes only).

    import testreport
    with testreport.Suite("Hub: Power/Reset", "Hub\\Power", app_name="My Runner") as suite:
        test = suite.add_test("Port voltages")
        test.actual = True
        test.generate_temp_header()
        test.write(testreport.Status.FAIL, "Port 2: 4.41 V")
        test.incr_failures()
        test.status = testreport.Status.FAIL
        test.close()
        suite.create_report()
        print(suite.report_path)

Every failure raises TestReportError with the library's code (OK, EINVAL, ... EBUSY, ENOENT)
and text. The native library
is the TESTREPORT_LIBRARY environment variable's file when it is set (an override), else
the one installed beside this package, else the one the loader finds by its platform name.
The pytest plugin is testreport.pytest_plugin (pytest --testreport).
"""

import ctypes
import enum
import importlib
import os
from types import TracebackType
from typing import Any, Callable, Literal, Optional, Set, Tuple, Type, Union

from testreport._loader import VERSION_MAJOR, load_library



def _package_version() -> str:
    # _version.py is written by the build from the project's one version number.
    try:
        return str(importlib.import_module("testreport._version").__version__)
    except ImportError:  # a source tree that no build has configured
        return "0+unknown"


#: The package's version: the project's version, as the build wrote it.
__version__ = _package_version()

__all__ = ["Status", "TestReportError", "Suite", "Test", "now", "library_version",
           "stem_directory", "cleanup", "is_passing_status", "recover_report", "os_text",
           "Text", "PathText", "__version__"]

#: A text argument: str (sent as UTF-8) or bytes (sent unchanged).
Text = Union[str, bytes]
#: A path argument: a text or an os.PathLike.
PathText = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]

OK = 0
EINVAL = -1
ENOMEM = -2
EIO = -3
EDOCUMENTS = -4
ETEMPDIR = -5
ECONVERT = -6
ERANGE = -7
#: recover_report: the run is still alive (its application holds the run's lock).
EBUSY = -8
#: recover_report: the folder holds no run.
ENOENT = -9
EINTERNAL = -99


class Status(enum.IntFlag):
    """The status of a message and of a test (TEST_STATUS)."""
    UNKNOWN = 0x00000000
    PASS = 0x00000001
    INFO = 0x04000000
    WARNING = 0x08000000
    FAIL_INFO = 0x20000000
    ABORT = 0x40000000
    FAIL = 0x80000000


class TestReportError(Exception):
    """A failed call of the library: `code` is the TR_E* result, `text` the reason."""

    def __init__(self, code: int, text: str) -> None:
        super().__init__(code, text)
        self.code = code
        self.text = text

    def __str__(self) -> str:
        return "%s (code %d)" % (self.text, self.code)


_lib: ctypes.CDLL = load_library()

_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_uint32_p = ctypes.POINTER(ctypes.c_uint32)
_c_int64_p = ctypes.POINTER(ctypes.c_int64)
_c_size_t_p = ctypes.POINTER(ctypes.c_size_t)
_handle = ctypes.c_void_p
_text = ctypes.c_char_p
_buffer = (ctypes.c_char_p, ctypes.c_size_t, _c_size_t_p)


def _check(result: int, function: Any, arguments: Any) -> int:
    if result < 0:
        raise TestReportError(result, _lib.tr_last_error().decode("utf-8", "replace"))
    return result


_declared: Set[str] = set()


def _declare(name: str, restype: Any, *argtypes: Any, checked: bool = True) -> Any:
    _declared.add(name)
    function = getattr(_lib, name)
    function.restype = restype
    function.argtypes = list(argtypes)
    if checked:
        function.errcheck = _check
    return function


_declare("tr_version", ctypes.c_int, checked=False)
_declare("tr_last_error", ctypes.c_char_p, checked=False)
_declare("tr_error_str", ctypes.c_char_p, ctypes.c_int, checked=False)
_declare("tr_last_warning", ctypes.c_char_p, checked=False)
_declare("tr_now", ctypes.c_int64, checked=False)
_declare("tr_is_passing_status", ctypes.c_int, ctypes.c_uint32, checked=False)
_declare("tr_os_text", ctypes.c_int, *_buffer)
_declare("tr_stem_directory", ctypes.c_int, *_buffer)
_declare("tr_cleanup", ctypes.c_int)
_declare("tr_recover_report", ctypes.c_int, *_buffer, _text)

_declare("tr_suite_create", ctypes.c_int, ctypes.POINTER(_handle), _text, _text, _text,
         ctypes.c_int, _text)
_declare("tr_suite_free", None, _handle, checked=False)
for _name in ("log_directory", "log_file_name", "log_file_name_stem",
              "log_file_name_date_stamp", "report_path", "vif_file_name"):
    _declare("tr_suite_" + _name, ctypes.c_int, *_buffer, _handle)
_declare("tr_suite_copy_to_log_dir", ctypes.c_int, *_buffer, _handle, _text)
_declare("tr_suite_create_junit_file_at", ctypes.c_int, *_buffer, _handle, _text)
_declare("tr_suite_create_junit_file", ctypes.c_int, *_buffer, _handle)
_declare("tr_suite_junit_error", ctypes.c_int, *_buffer, _handle)
for _name in ("set_suite_name", "set_os_version", "set_dut_tid", "set_dut_room_number",
              "set_dut_test_bed", "set_dut_comments", "set_vif_file_name"):
    _declare("tr_suite_" + _name, ctypes.c_int, _handle, _text)
_declare("tr_suite_add_meta", ctypes.c_int, _handle, _text, _text)
for _name in ("set_dut_info_exists", "set_release_build"):
    _declare("tr_suite_" + _name, ctypes.c_int, _handle, ctypes.c_int)
_declare("tr_suite_add_test", ctypes.c_int, _c_int_p, _handle, _text)
for _name in ("record_count", "test_count", "passed_test_count", "failed_test_count",
              "skipped_test_count", "passed", "is_aborted_by_user", "has_tests_to_run"):
    _declare("tr_suite_" + _name, ctypes.c_int, _c_int_p, _handle)
_declare("tr_suite_log_stats", ctypes.c_int, *([_c_uint32_p] * 5), _handle)
_declare("tr_suite_phase", ctypes.c_int, _c_uint32_p, _handle)
_declare("tr_suite_set_phase", ctypes.c_int, _handle, ctypes.c_uint32)
for _name in ("set_aborted_by_user", "create_report", "delete_temp_files"):
    _declare("tr_suite_" + _name, ctypes.c_int, _handle)

for _name in ("generate_temp_header", "open", "close", "set_aborted_by_user", "incr_aborts",
              "incr_failures", "incr_warnings", "incr_info", "incr_unknowns", "reset"):
    _declare("tr_test_" + _name, ctypes.c_int, _handle, ctypes.c_int)
_declare("tr_test_write", ctypes.c_int, _handle, ctypes.c_int, ctypes.c_uint32, _text, _text)
for _name in ("is_open", "is_actual_test", "is_aborted_by_user", "points_to_failed_test",
              "is_skipped"):
    _declare("tr_test_" + _name, ctypes.c_int, _c_int_p, _handle, ctypes.c_int)
for _name in ("name", "file_name", "anchor", "skip_reason"):
    _declare("tr_test_" + _name, ctypes.c_int, *_buffer, _handle, ctypes.c_int)
_declare("tr_test_set_name", ctypes.c_int, _handle, ctypes.c_int, _text)
_declare("tr_test_status", ctypes.c_int, _c_uint32_p, _handle, ctypes.c_int)
_declare("tr_test_set_status", ctypes.c_int, _handle, ctypes.c_int, ctypes.c_uint32)
_declare("tr_test_set_actual_test", ctypes.c_int, _handle, ctypes.c_int, ctypes.c_int)
for _name in ("abort_count", "failure_count", "warning_count", "info_count", "unknown_count",
              "duration"):
    _declare("tr_test_" + _name, ctypes.c_int, _c_uint32_p, _handle, ctypes.c_int)
for _name in ("set_start_time", "set_stop_time", "set_elapsed_us"):
    _declare("tr_test_" + _name, ctypes.c_int, _handle, ctypes.c_int, ctypes.c_int64)
for _name in ("start_time", "stop_time", "elapsed_us"):
    _declare("tr_test_" + _name, ctypes.c_int, _c_int64_p, _handle, ctypes.c_int)
_declare("tr_test_skip", ctypes.c_int, _handle, ctypes.c_int, _text)
_declare("tr_test_set_junit_identity", ctypes.c_int, _handle, ctypes.c_int, _text, _text)

if _lib.tr_version() // 1000000 != VERSION_MAJOR:
    raise ImportError("testreport: this binding is for version %d of the library, found %d"
                      % (VERSION_MAJOR, _lib.tr_version()))


def _in(text: Optional[Text]) -> Optional[bytes]:
    """A text argument as UTF-8 bytes (None stays None; bytes pass unchanged)."""
    if text is None:
        return None
    data = text if isinstance(text, bytes) else str(text).encode("utf-8", "surrogateescape")
    if b"\0" in data:
        raise ValueError("texts passed to the library cannot contain NUL")
    return data


def _path(path: PathText) -> Optional[bytes]:
    return _in(os.fspath(path))


def _out(function: Callable[..., int], *arguments: Any) -> str:
    """A text result by the buffer rule: one call with room for most texts, another with
    the full length when it did not fit (a copy is then made twice: it replaces itself)."""
    capacity = 512
    length = ctypes.c_size_t(0)
    while True:
        buffer = ctypes.create_string_buffer(capacity)
        function(buffer, capacity, ctypes.byref(length), *arguments)
        if length.value < capacity:
            # Names and paths may hold bytes that are not UTF-8 on POSIX: keep them.
            return buffer.raw[:length.value].decode("utf-8", "surrogateescape")
        capacity = length.value + 1


def _int_out(function: Callable[..., int], *arguments: Any) -> int:
    value = ctypes.c_int(0)
    function(ctypes.byref(value), *arguments)
    return value.value


def _uint32_out(function: Callable[..., int], *arguments: Any) -> int:
    value = ctypes.c_uint32(0)
    function(ctypes.byref(value), *arguments)
    return value.value


def _int64_out(function: Callable[..., int], *arguments: Any) -> int:
    value = ctypes.c_int64(0)
    function(ctypes.byref(value), *arguments)
    return value.value


def library_version() -> int:
    """The loaded library's version number (major * 1000000 + minor * 1000 + patch)."""
    return int(_lib.tr_version())


def now() -> int:
    """The present time in 100-nanosecond ticks since the Unix epoch."""
    return int(_lib.tr_now())


def is_passing_status(status: int) -> bool:
    """True when a status passes: exactly WARNING, or PASS or INFO without ABORT and FAIL."""
    return bool(_lib.tr_is_passing_status(int(status)))


def os_text() -> str:
    """The running system's name, version and machine, for Suite.set_os_version."""
    return _out(_lib.tr_os_text)


def stem_directory() -> str:
    """The process-wide report folder; "" until a suite was created."""
    return _out(_lib.tr_stem_directory)


def recover_report(log_directory: PathText) -> str:
    """Rebuilds the report of a run that died before its report was complete and returns
    the report's path; a finished report is left alone.

    Raises TestReportError with code EBUSY when the run is still alive, ENOENT when the
    folder holds no run, EIO when the report cannot be written.
    """
    return _out(_lib.tr_recover_report, _path(log_directory))


def cleanup() -> None:
    """Forgets the stem directory; call when no suite is used any more."""
    _lib.tr_cleanup()


class Test:
    """One record of a suite, named by its 1-based index."""

    def __init__(self, suite: "Suite", index: int) -> None:
        self._suite = suite
        #: The record's 1-based position in its suite.
        self.index = index

    def _args(self) -> Tuple[ctypes.c_void_p, int]:
        return (self._suite._live_handle(), self.index)

    def generate_temp_header(self) -> None:
        """Appends the fragment head; call once before the first write."""
        _lib.tr_test_generate_temp_header(*self._args())

    def write(self, status: int, message: Text, style: Optional[Text] = None) -> None:
        """Appends one message line and flushes it; the counters are not changed."""
        _lib.tr_test_write(*self._args(), int(status), _in(message), _in(style))

    def open(self) -> None:
        """Opens the record's fragment file again (for appending)."""
        _lib.tr_test_open(*self._args())

    def close(self) -> None:
        """Closes the record's fragment file."""
        _lib.tr_test_close(*self._args())

    @property
    def is_open(self) -> bool:
        """Whether the fragment file is open."""
        return bool(_int_out(_lib.tr_test_is_open, *self._args()))

    @property
    def name(self) -> str:
        """The record's name as the report shows it."""
        return _out(_lib.tr_test_name, *self._args())

    @name.setter
    def name(self, value: Text) -> None:
        _lib.tr_test_set_name(*self._args(), _in(value))

    @property
    def file_name(self) -> str:
        """The fragment file's path."""
        return _out(_lib.tr_test_file_name, *self._args())

    @property
    def anchor(self) -> str:
        """The record's anchor in the report."""
        return _out(_lib.tr_test_anchor, *self._args())

    @property
    def status(self) -> Status:
        """The record's status (set by the application)."""
        return Status(_uint32_out(_lib.tr_test_status, *self._args()))

    @status.setter
    def status(self, value: int) -> None:
        _lib.tr_test_set_status(*self._args(), int(value))

    @property
    def actual(self) -> bool:
        """Whether the record is an actual test (counted, with a verdict) or a section."""
        return bool(_int_out(_lib.tr_test_is_actual_test, *self._args()))

    @actual.setter
    def actual(self, value: bool) -> None:
        _lib.tr_test_set_actual_test(*self._args(), 1 if value else 0)

    @property
    def aborted_by_user(self) -> bool:
        """Whether the record was aborted by the user."""
        return bool(_int_out(_lib.tr_test_is_aborted_by_user, *self._args()))

    def set_aborted_by_user(self) -> None:
        """Marks the record as aborted by the user."""
        _lib.tr_test_set_aborted_by_user(*self._args())

    @property
    def points_to_failed_test(self) -> bool:
        """Whether the report's failed-test link points at this record."""
        return bool(_int_out(_lib.tr_test_points_to_failed_test, *self._args()))

    def incr_aborts(self) -> None:
        """Counts one abort message."""
        _lib.tr_test_incr_aborts(*self._args())

    def incr_failures(self) -> None:
        """Counts one failure message."""
        _lib.tr_test_incr_failures(*self._args())

    def incr_warnings(self) -> None:
        """Counts one warning message."""
        _lib.tr_test_incr_warnings(*self._args())

    def incr_info(self) -> None:
        """Counts one info message."""
        _lib.tr_test_incr_info(*self._args())

    def incr_unknowns(self) -> None:
        """Counts one message of unknown status."""
        _lib.tr_test_incr_unknowns(*self._args())

    @property
    def counts(self) -> Tuple[int, int, int, int, int]:
        """(aborts, failures, warnings, infos, unknowns)"""
        aborts, failures, warnings, infos, unknowns = (
            _uint32_out(getattr(_lib, "tr_test_%s_count" % kind), *self._args())
            for kind in ("abort", "failure", "warning", "info", "unknown"))
        return (aborts, failures, warnings, infos, unknowns)

    def reset(self) -> None:
        """Clears the counters, both times and the elapsed time; names, status and flags
        stay."""
        _lib.tr_test_reset(*self._args())

    def start(self, ticks: Optional[int] = None) -> None:
        """Sets the start time (ticks, see now()); the present time by default."""
        _lib.tr_test_set_start_time(*self._args(), now() if ticks is None else ticks)

    def stop(self, ticks: Optional[int] = None) -> None:
        """Sets the stop time (ticks, see now()); the present time by default."""
        _lib.tr_test_set_stop_time(*self._args(), now() if ticks is None else ticks)

    @property
    def start_time(self) -> int:
        """The stored start time in ticks (whole seconds, see now()); 0 while unset."""
        return _int64_out(_lib.tr_test_start_time, *self._args())

    @property
    def stop_time(self) -> int:
        """The stored stop time in ticks (whole seconds, see now()); 0 while unset."""
        return _int64_out(_lib.tr_test_stop_time, *self._args())

    @property
    def duration(self) -> int:
        """Seconds from start to stop."""
        return _uint32_out(_lib.tr_test_duration, *self._args())

    @property
    def elapsed(self) -> float:
        """The test's duration in seconds, to the microsecond (the JUnit file's time).

        Set, it is used as given (a negative one counts as zero). Unset, it is measured with
        a monotonic clock from the start() call to the stop() call; 0.0 while either time is
        unset. reset() unsets it.
        """
        return _int64_out(_lib.tr_test_elapsed_us, *self._args()) / 1e6

    @elapsed.setter
    def elapsed(self, seconds: float) -> None:
        _lib.tr_test_set_elapsed_us(*self._args(), round(seconds * 1e6))

    def skip(self, reason: Optional[Text] = None) -> None:
        """Marks the record skipped: the test was not run, for `reason` (None: none given).

        A skipped actual test whose status passes shows the "Skipped" badge and is neither
        passed nor failed; a failing status still makes it a failure. reset() keeps the mark.
        """
        _lib.tr_test_skip(*self._args(), _in(reason))

    @property
    def skipped(self) -> bool:
        """Whether the record is marked skipped."""
        return bool(_int_out(_lib.tr_test_is_skipped, *self._args()))

    @property
    def skip_reason(self) -> Optional[str]:
        """The reason given to skip(); None when none (or an empty one) was given."""
        return _out(_lib.tr_test_skip_reason, *self._args()) or None

    def set_junit_identity(self, class_name: Optional[Text],
                           case_name: Optional[Text]) -> None:
        """How the JUnit file names this case (its classname and name attributes).

        None keeps that part's default: the suite's name as classname, the record's name as
        name.
        """
        _lib.tr_test_set_junit_identity(*self._args(), _in(class_name), _in(case_name))


class Suite:
    """A suite log; use it as a context manager (or call close) to release it."""

    def __init__(self, log_name: Text, sub_path: Text, folder_name: Optional[Text] = None,
                 has_tests_to_run: bool = True, app_name: Optional[Text] = None) -> None:
        handle = _handle()
        self._handle: Optional[ctypes.c_void_p] = None
        _lib.tr_suite_create(ctypes.byref(handle), _in(log_name), _in(sub_path),
                             _in(folder_name), 1 if has_tests_to_run else 0, _in(app_name))
        self._handle = handle

    def __enter__(self) -> "Suite":
        return self

    def __exit__(self, kind: Optional[Type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> Literal[False]:
        self.close()
        return False

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:  # at interpreter shutdown the module may be half torn down
            pass

    def close(self) -> None:
        """Closes fragment files still open and releases the suite; deletes no file."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None and handle.value:
            _lib.tr_suite_free(handle)

    def _live_handle(self) -> ctypes.c_void_p:
        if self._handle is None:
            raise ValueError("the suite is closed")
        return self._handle

    # Names and locations
    @property
    def log_directory(self) -> str:
        """The run's log directory."""
        return _out(_lib.tr_suite_log_directory, self._live_handle())

    @property
    def log_file_name(self) -> str:
        """The report's file name."""
        return _out(_lib.tr_suite_log_file_name, self._live_handle())

    @property
    def log_file_name_stem(self) -> str:
        """The report's file name without the date stamp and extension."""
        return _out(_lib.tr_suite_log_file_name_stem, self._live_handle())

    @property
    def log_file_name_date_stamp(self) -> str:
        """The date stamp of the report's file name."""
        return _out(_lib.tr_suite_log_file_name_date_stamp, self._live_handle())

    @property
    def report_path(self) -> str:
        """The full path of the report file that create_report writes."""
        return _out(_lib.tr_suite_report_path, self._live_handle())

    # What the report head shows
    def set_suite_name(self, name: Optional[Text]) -> None:
        """The suite name of the report head (None clears it)."""
        _lib.tr_suite_set_suite_name(self._live_handle(), _in(name))

    def set_os_version(self, text: Optional[Text]) -> None:
        """The operating system row of the report head (see os_text())."""
        _lib.tr_suite_set_os_version(self._live_handle(), _in(text))

    def add_meta(self, name: Text, content: Text) -> None:
        """Appends one metadata item to the report head."""
        _lib.tr_suite_add_meta(self._live_handle(), _in(name), _in(content))

    def set_dut_info(self, tid: Optional[Text] = None, room_number: Optional[Text] = None,
                     test_bed: Optional[Text] = None, comments: Optional[Text] = None,
                     exists: bool = True) -> None:
        """The device-under-test rows of the report head."""
        handle = self._live_handle()
        _lib.tr_suite_set_dut_info_exists(handle, 1 if exists else 0)
        _lib.tr_suite_set_dut_tid(handle, _in(tid))
        _lib.tr_suite_set_dut_room_number(handle, _in(room_number))
        _lib.tr_suite_set_dut_test_bed(handle, _in(test_bed))
        _lib.tr_suite_set_dut_comments(handle, _in(comments))

    def set_release_build(self, release_build: bool) -> None:
        """Whether the tested software is a release build."""
        _lib.tr_suite_set_release_build(self._live_handle(), 1 if release_build else 0)

    # Records, statistics and flags
    def add_test(self, name: Optional[Text]) -> Test:
        """Appends a record, opens its fragment file and returns it."""
        index = ctypes.c_int(0)
        _lib.tr_suite_add_test(ctypes.byref(index), self._live_handle(), _in(name))
        return Test(self, index.value)

    def test(self, index: int) -> Test:
        """The record at a 1-based index (checked when it is used)."""
        return Test(self, index)

    @property
    def record_count(self) -> int:
        """All records, actual tests or not."""
        return _int_out(_lib.tr_suite_record_count, self._live_handle())

    @property
    def test_count(self) -> int:
        """Actual tests only."""
        return _int_out(_lib.tr_suite_test_count, self._live_handle())

    @property
    def passed_test_count(self) -> int:
        """Actual tests that passed."""
        return _int_out(_lib.tr_suite_passed_test_count, self._live_handle())

    @property
    def failed_test_count(self) -> int:
        """Actual tests that failed."""
        return _int_out(_lib.tr_suite_failed_test_count, self._live_handle())

    @property
    def skipped_test_count(self) -> int:
        """Actual tests skipped (not counted as passed or failed)."""
        return _int_out(_lib.tr_suite_skipped_test_count, self._live_handle())

    @property
    def passed(self) -> bool:
        """Whether the suite passed."""
        return bool(_int_out(_lib.tr_suite_passed, self._live_handle()))

    @property
    def log_stats(self) -> Tuple[int, int, int, int, int]:
        """(aborts, failures, warnings, infos, unknowns) over all records."""
        values = [ctypes.c_uint32(0) for _ in range(5)]
        _lib.tr_suite_log_stats(*(ctypes.byref(v) for v in values), self._live_handle())
        aborts, failures, warnings, infos, unknowns = (v.value for v in values)
        return (aborts, failures, warnings, infos, unknowns)

    @property
    def aborted_by_user(self) -> bool:
        """Whether the run was aborted by the user."""
        return bool(_int_out(_lib.tr_suite_is_aborted_by_user, self._live_handle()))

    def set_aborted_by_user(self) -> None:
        """Marks the run as aborted by the user."""
        _lib.tr_suite_set_aborted_by_user(self._live_handle())

    @property
    def has_tests_to_run(self) -> bool:
        """Whether the suite was created with tests to run."""
        return bool(_int_out(_lib.tr_suite_has_tests_to_run, self._live_handle()))

    @property
    def phase(self) -> int:
        """The application's phase number."""
        return _uint32_out(_lib.tr_suite_phase, self._live_handle())

    @phase.setter
    def phase(self, value: int) -> None:
        _lib.tr_suite_set_phase(self._live_handle(), value)

    # Report, clean-up and file copy
    def create_report(self) -> None:
        """Writes the report file (report_path)."""
        _lib.tr_suite_create_report(self._live_handle())

    def create_junit_file(self, path: Optional[PathText] = None) -> str:
        """Writes the JUnit XML file and returns its path.

        Without a path it goes beside the report; an existing folder receives
        "<log file name>.xml", any other path is the file itself.
        """
        if path is None:
            return _out(_lib.tr_suite_create_junit_file, self._live_handle())
        return _out(_lib.tr_suite_create_junit_file_at, self._live_handle(), _path(path))

    @property
    def junit_error(self) -> Optional[str]:
        """Why the JUnit file that ZK_JUNIT_REPORT asked for could not be written by the last
        create_report(); None when it was written or not asked for."""
        return _out(_lib.tr_suite_junit_error, self._live_handle()) or None

    def delete_temp_files(self) -> None:
        """Removes the fragments' temporary folder; only after create_report."""
        _lib.tr_suite_delete_temp_files(self._live_handle())

    def copy_to_log_dir(self, source: PathText) -> str:
        """Copies a file into the log directory and returns the copy's path."""
        return _out(_lib.tr_suite_copy_to_log_dir, self._live_handle(), _path(source))

    @property
    def vif_file_name(self) -> str:
        """The VIF file name the report names."""
        return _out(_lib.tr_suite_vif_file_name, self._live_handle())

    @vif_file_name.setter
    def vif_file_name(self, value: Optional[Text]) -> None:
        _lib.tr_suite_set_vif_file_name(self._live_handle(), _in(value))
