"""The tests that the pytest plugin's check runs: one of each outcome pytest knows, with
logging at every level, captured output, properties and the plugin's fixtures. Some fail
on purpose."""

import logging
import sys

import pytest

from testreport import Status

log = logging.getLogger("sample")


@pytest.fixture
def broken_setup():
    raise RuntimeError("set-up broke")


@pytest.fixture
def broken_teardown():
    yield
    raise RuntimeError("tear-down broke")


def test_pass(testreport_suite):
    testreport_suite.add_meta("Station", "Bench 4")
    testreport_suite.set_dut_info(tid="DUT-7", test_bed="Rack B")


def test_fail():
    assert 1 + 1 == 3, "arithmetic"


def test_error_in_setup(broken_setup):
    pass


def test_error_in_teardown(broken_teardown):
    pass


def test_skip():
    pytest.skip("no hardware")


@pytest.mark.skipif(True, reason="not on this station")
def test_skipif():
    pass


@pytest.mark.xfail(reason="known bug 12")
def test_xfail():
    assert False


@pytest.mark.xfail(reason="fixed meanwhile")
def test_xpass():
    pass


@pytest.mark.xfail(reason="strictly broken", strict=True)
def test_xpass_strict():
    pass


@pytest.mark.parametrize("volts", [3.3, 5.0])
def test_parametrize(volts, record_property):
    record_property("volts", volts)
    assert volts < 4


def test_logging():
    log.debug("debug line")
    log.info("info line")
    log.warning("warning line")
    log.error("error line")
    log.critical("critical line")


def test_output(testreport_record):
    print("to stdout")
    print("to stderr", file=sys.stderr)
    testreport_record.write(Status.INFO, "own info")
    testreport_record.warning("own warning")
