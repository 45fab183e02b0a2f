"""The tests of the killed run in the pytest plugin's check: three that finish (a pass, a
skip and a failure), then one that marks its start in the file TESTREPORT_KILL_MARK names
and waits to be killed with pytest (its record open in the run's journal), and one that
never runs."""

import os
import time

import pytest


def test_passes():
    pass


def test_skips():
    pytest.skip("no hardware")


def test_fails():
    assert 1 + 1 == 3, "arithmetic"


def test_is_killed():
    with open(os.environ["TESTREPORT_KILL_MARK"], "w", encoding="utf-8"):
        pass
    time.sleep(60)


def test_never_runs():
    pass
