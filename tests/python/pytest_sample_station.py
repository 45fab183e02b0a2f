"""The second file of the pytest plugin's check, run as station/test_station.py: a test class
(its JUnit classname "station.test_station.TestBench"), a parameter skipped, a skip in a
fixture's set-up and an imperative xfail."""

import pytest


@pytest.fixture
def supply():
    pytest.skip("no supply on this bench")


class TestBench:
    @pytest.mark.parametrize("port", [1, 2])
    def test_port(self, port):
        if port == 2:
            pytest.skip("port 2 is not wired")

    def test_ramp(self, supply):
        pass

    def test_relay(self):
        pytest.xfail("the relay chatters")
