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

Every failure raises TestReportError with the library's code and text. The library is
found through the TESTREPORT_LIBRARY environment variable (a path), else by its platform
name on the loader's search path.
"""

import ctypes
import ctypes.util
import enum
import os
import sys

__all__ = ["Status", "TestReportError", "Suite", "Test", "now", "library_version",
           "stem_directory", "cleanup", "is_passing_status", "recover_report"]

VERSION_MAJOR = 1

OK = 0
EINVAL = -1
ENOMEM = -2
EIO = -3
EDOCUMENTS = -4
ETEMPDIR = -5
ECONVERT = -6
ERANGE = -7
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

    def __init__(self, code, text):
        super().__init__(code, text)
        self.code = code
        self.text = text

    def __str__(self):
        return "%s (code %d)" % (self.text, self.code)


def _library_path():
    path = os.environ.get("TESTREPORT_LIBRARY")
    if path:
        return path
    if sys.platform == "win32":
        return "testreport.dll"
    if sys.platform == "darwin":
        return "libtestreport.dylib"
    return ctypes.util.find_library("testreport") or "libtestreport.so.%d" % VERSION_MAJOR


_lib = ctypes.CDLL(_library_path())

_c_int_p = ctypes.POINTER(ctypes.c_int)
_c_uint32_p = ctypes.POINTER(ctypes.c_uint32)
_c_size_t_p = ctypes.POINTER(ctypes.c_size_t)
_handle = ctypes.c_void_p
_text = ctypes.c_char_p
_buffer = (ctypes.c_char_p, ctypes.c_size_t, _c_size_t_p)


def _check(result, function, arguments):
    if result < 0:
        raise TestReportError(result, _lib.tr_last_error().decode("utf-8", "replace"))
    return result


_declared = set()


def _declare(name, restype, *argtypes, checked=True):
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
_declare("tr_now", ctypes.c_int64, checked=False)
_declare("tr_is_passing_status", ctypes.c_int, ctypes.c_uint32, checked=False)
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
_declare("tr_suite_create_junit_file", ctypes.c_int, *_buffer, _handle)
for _name in ("set_suite_name", "set_os_version", "set_dut_tid", "set_dut_room_number",
              "set_dut_test_bed", "set_dut_comments", "set_vif_file_name"):
    _declare("tr_suite_" + _name, ctypes.c_int, _handle, _text)
_declare("tr_suite_add_meta", ctypes.c_int, _handle, _text, _text)
for _name in ("set_dut_info_exists", "set_release_build"):
    _declare("tr_suite_" + _name, ctypes.c_int, _handle, ctypes.c_int)
_declare("tr_suite_add_test", ctypes.c_int, _c_int_p, _handle, _text)
for _name in ("record_count", "test_count", "passed_test_count", "failed_test_count", "passed",
              "is_aborted_by_user", "has_tests_to_run"):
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
for _name in ("is_open", "is_actual_test", "is_aborted_by_user", "points_to_failed_test"):
    _declare("tr_test_" + _name, ctypes.c_int, _c_int_p, _handle, ctypes.c_int)
for _name in ("name", "file_name", "anchor"):
    _declare("tr_test_" + _name, ctypes.c_int, *_buffer, _handle, ctypes.c_int)
_declare("tr_test_set_name", ctypes.c_int, _handle, ctypes.c_int, _text)
_declare("tr_test_status", ctypes.c_int, _c_uint32_p, _handle, ctypes.c_int)
_declare("tr_test_set_status", ctypes.c_int, _handle, ctypes.c_int, ctypes.c_uint32)
_declare("tr_test_set_actual_test", ctypes.c_int, _handle, ctypes.c_int, ctypes.c_int)
for _name in ("abort_count", "failure_count", "warning_count", "info_count", "unknown_count",
              "duration"):
    _declare("tr_test_" + _name, ctypes.c_int, _c_uint32_p, _handle, ctypes.c_int)
for _name in ("set_start_time", "set_stop_time"):
    _declare("tr_test_" + _name, ctypes.c_int, _handle, ctypes.c_int, ctypes.c_int64)

if _lib.tr_version() // 1000000 != VERSION_MAJOR:
    raise ImportError("testreport: this binding is for version %d of the library, found %d"
                      % (VERSION_MAJOR, _lib.tr_version()))


def _in(text):
    """A text argument as UTF-8 bytes (None stays None; bytes pass unchanged)."""
    if text is None:
        return None
    data = text if isinstance(text, bytes) else str(text).encode("utf-8", "surrogateescape")
    if b"\0" in data:
        raise ValueError("texts passed to the library cannot contain NUL")
    return data


def _out(function, *arguments):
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


def _int_out(function, *arguments):
    value = ctypes.c_int(0)
    function(ctypes.byref(value), *arguments)
    return value.value


def _uint32_out(function, *arguments):
    value = ctypes.c_uint32(0)
    function(ctypes.byref(value), *arguments)
    return value.value


def library_version():
    """The loaded library's version number (major * 1000000 + minor * 1000 + patch)."""
    return _lib.tr_version()


def now():
    """The present time in 100-nanosecond ticks since the Unix epoch."""
    return _lib.tr_now()


def is_passing_status(status):
    return bool(_lib.tr_is_passing_status(int(status)))


def stem_directory():
    """The process-wide report folder; "" until a suite was created."""
    return _out(_lib.tr_stem_directory)


def recover_report(log_directory):
    """Rebuilds the report of a run that died before its report was complete and returns
    the report's path; a finished report is left alone."""
    return _out(_lib.tr_recover_report, _in(os.fspath(log_directory)))


def cleanup():
    """Forgets the stem directory; call when no suite is used any more."""
    _lib.tr_cleanup()


class Test:
    """One record of a suite, named by its 1-based index."""

    def __init__(self, suite, index):
        self._suite = suite
        self.index = index

    def _args(self):
        return (self._suite._live_handle(), self.index)

    def generate_temp_header(self):
        _lib.tr_test_generate_temp_header(*self._args())

    def write(self, status, message, style=None):
        _lib.tr_test_write(*self._args(), int(status), _in(message), _in(style))

    def open(self):
        _lib.tr_test_open(*self._args())

    def close(self):
        _lib.tr_test_close(*self._args())

    @property
    def is_open(self):
        return bool(_int_out(_lib.tr_test_is_open, *self._args()))

    @property
    def name(self):
        return _out(_lib.tr_test_name, *self._args())

    @name.setter
    def name(self, value):
        _lib.tr_test_set_name(*self._args(), _in(value))

    @property
    def file_name(self):
        return _out(_lib.tr_test_file_name, *self._args())

    @property
    def anchor(self):
        return _out(_lib.tr_test_anchor, *self._args())

    @property
    def status(self):
        return Status(_uint32_out(_lib.tr_test_status, *self._args()))

    @status.setter
    def status(self, value):
        _lib.tr_test_set_status(*self._args(), int(value))

    @property
    def actual(self):
        return bool(_int_out(_lib.tr_test_is_actual_test, *self._args()))

    @actual.setter
    def actual(self, value):
        _lib.tr_test_set_actual_test(*self._args(), 1 if value else 0)

    @property
    def aborted_by_user(self):
        return bool(_int_out(_lib.tr_test_is_aborted_by_user, *self._args()))

    def set_aborted_by_user(self):
        _lib.tr_test_set_aborted_by_user(*self._args())

    @property
    def points_to_failed_test(self):
        return bool(_int_out(_lib.tr_test_points_to_failed_test, *self._args()))

    def incr_aborts(self):
        _lib.tr_test_incr_aborts(*self._args())

    def incr_failures(self):
        _lib.tr_test_incr_failures(*self._args())

    def incr_warnings(self):
        _lib.tr_test_incr_warnings(*self._args())

    def incr_info(self):
        _lib.tr_test_incr_info(*self._args())

    def incr_unknowns(self):
        _lib.tr_test_incr_unknowns(*self._args())

    @property
    def counts(self):
        """(aborts, failures, warnings, infos, unknowns)"""
        return tuple(_uint32_out(getattr(_lib, "tr_test_%s_count" % kind), *self._args())
                     for kind in ("abort", "failure", "warning", "info", "unknown"))

    def reset(self):
        _lib.tr_test_reset(*self._args())

    def start(self, ticks=None):
        _lib.tr_test_set_start_time(*self._args(), now() if ticks is None else ticks)

    def stop(self, ticks=None):
        _lib.tr_test_set_stop_time(*self._args(), now() if ticks is None else ticks)

    @property
    def duration(self):
        """Seconds from start to stop."""
        return _uint32_out(_lib.tr_test_duration, *self._args())


class Suite:
    """A suite log; use it as a context manager (or call close) to release it."""

    def __init__(self, log_name, sub_path, folder_name=None, has_tests_to_run=True,
                 app_name=None):
        handle = _handle()
        _lib.tr_suite_create(ctypes.byref(handle), _in(log_name), _in(sub_path),
                             _in(folder_name), 1 if has_tests_to_run else 0, _in(app_name))
        self._handle = handle

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()
        return False

    def __del__(self):
        try:
            self.close()
        except Exception:  # at interpreter shutdown the module may be half torn down
            pass

    def close(self):
        """Closes fragment files still open and releases the suite; deletes no file."""
        handle, self._handle = getattr(self, "_handle", None), None
        if handle is not None and handle.value:
            _lib.tr_suite_free(handle)

    def _live_handle(self):
        if self._handle is None:
            raise ValueError("the suite is closed")
        return self._handle

    # Names and locations
    @property
    def log_directory(self):
        return _out(_lib.tr_suite_log_directory, self._live_handle())

    @property
    def log_file_name(self):
        return _out(_lib.tr_suite_log_file_name, self._live_handle())

    @property
    def log_file_name_stem(self):
        return _out(_lib.tr_suite_log_file_name_stem, self._live_handle())

    @property
    def log_file_name_date_stamp(self):
        return _out(_lib.tr_suite_log_file_name_date_stamp, self._live_handle())

    @property
    def report_path(self):
        return _out(_lib.tr_suite_report_path, self._live_handle())

    # What the report head shows
    def set_suite_name(self, name):
        _lib.tr_suite_set_suite_name(self._live_handle(), _in(name))

    def set_os_version(self, text):
        _lib.tr_suite_set_os_version(self._live_handle(), _in(text))

    def add_meta(self, name, content):
        _lib.tr_suite_add_meta(self._live_handle(), _in(name), _in(content))

    def set_dut_info(self, tid=None, room_number=None, test_bed=None, comments=None,
                     exists=True):
        handle = self._live_handle()
        _lib.tr_suite_set_dut_info_exists(handle, 1 if exists else 0)
        _lib.tr_suite_set_dut_tid(handle, _in(tid))
        _lib.tr_suite_set_dut_room_number(handle, _in(room_number))
        _lib.tr_suite_set_dut_test_bed(handle, _in(test_bed))
        _lib.tr_suite_set_dut_comments(handle, _in(comments))

    def set_release_build(self, release_build):
        _lib.tr_suite_set_release_build(self._live_handle(), 1 if release_build else 0)

    # Records, statistics and flags
    def add_test(self, name):
        """Appends a record, opens its fragment file and returns it."""
        index = ctypes.c_int(0)
        _lib.tr_suite_add_test(ctypes.byref(index), self._live_handle(), _in(name))
        return Test(self, index.value)

    def test(self, index):
        """The record at a 1-based index (checked when it is used)."""
        return Test(self, index)

    @property
    def record_count(self):
        return _int_out(_lib.tr_suite_record_count, self._live_handle())

    @property
    def test_count(self):
        return _int_out(_lib.tr_suite_test_count, self._live_handle())

    @property
    def passed_test_count(self):
        return _int_out(_lib.tr_suite_passed_test_count, self._live_handle())

    @property
    def failed_test_count(self):
        return _int_out(_lib.tr_suite_failed_test_count, self._live_handle())

    @property
    def passed(self):
        return bool(_int_out(_lib.tr_suite_passed, self._live_handle()))

    @property
    def log_stats(self):
        """(aborts, failures, warnings, infos, unknowns) over all records."""
        values = [ctypes.c_uint32(0) for _ in range(5)]
        _lib.tr_suite_log_stats(*(ctypes.byref(v) for v in values), self._live_handle())
        return tuple(v.value for v in values)

    @property
    def aborted_by_user(self):
        return bool(_int_out(_lib.tr_suite_is_aborted_by_user, self._live_handle()))

    def set_aborted_by_user(self):
        _lib.tr_suite_set_aborted_by_user(self._live_handle())

    @property
    def has_tests_to_run(self):
        return bool(_int_out(_lib.tr_suite_has_tests_to_run, self._live_handle()))

    @property
    def phase(self):
        return _uint32_out(_lib.tr_suite_phase, self._live_handle())

    @phase.setter
    def phase(self, value):
        _lib.tr_suite_set_phase(self._live_handle(), value)

    # Report, clean-up and file copy
    def create_report(self):
        _lib.tr_suite_create_report(self._live_handle())

    def create_junit_file(self):
        """Writes the JUnit XML file beside the report and returns its path."""
        return _out(_lib.tr_suite_create_junit_file, self._live_handle())

    def delete_temp_files(self):
        _lib.tr_suite_delete_temp_files(self._live_handle())

    def copy_to_log_dir(self, source):
        """Copies a file into the log directory and returns the copy's path."""
        return _out(_lib.tr_suite_copy_to_log_dir, self._live_handle(), _in(os.fspath(source)))

    @property
    def vif_file_name(self):
        return _out(_lib.tr_suite_vif_file_name, self._live_handle())

    @vif_file_name.setter
    def vif_file_name(self, value):
        _lib.tr_suite_set_vif_file_name(self._live_handle(), _in(value))
