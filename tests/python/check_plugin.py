"""The pytest plugin over pytest_sample.py (every outcome pytest knows) and
pytest_sample_station.py (a test class, skips in a fixture and of one parameter, an
imperative xfail), in one process and with pytest-xdist's -n 4: per node id, the verdict in
our report (its badge) and in our JUnit file equals pytest's own --junitxml, our JUnit case
has pytest's classname and name and, to the millisecond, its time; every test is in the one
report once; chosen records hold exactly the expected message lines. A pytest run killed
with SIGKILL mid-test (pytest_sample_killed.py) is recovered by testreport-recover: its
report holds the tests that finished, with their verdicts, and the test that was running,
its header line and its message lines compared whole.

The one-process report is also compared whole with pytest_sample_report.html, with
placeholders for what depends on the machine and the moment (TESTREPORT_UPDATE_GOLDEN set in
the environment rewrites it instead).

Used by check_wheel.py with the venv's Python: check(python, source, work, env, recover).
"""

import html
import os
import re
import shutil
import signal
import subprocess
import time
import xml.etree.ElementTree as ElementTree

SAMPLE = "pytest_sample.py"
# The second sample file and where the check puts it, below the rootdir.
STATION = ("pytest_sample_station.py", os.path.join("station", "test_station.py"))
TEST_COUNT = 17
HEADER = re.compile(r"^<DIV id='test-header'>(?:<A  name='anchor_\d+'>)?(?:<A href='#[^']*'>)?"
                    r"(.*?)(?:</A>)*(?:<DIV class='test-\w+'[^>]*>"
                    r"(Passed|Failed|Failed \(Aborted\)|Skipped|Not known)</DIV>)?"
                    r"</DIV>$")
LINE = re.compile(r"^<DIV(?: class='\w+')?><DIV class='label'>(\w+)</DIV>"
                  r"<DIV class='content'>(.*)</DIV></DIV>$")
WORKER = re.compile(r"^\[gw\d\] linux -- Python ")

# Whole message lines of some records, as (label, text).
EXPECTED_LINES = {
    "pytest_sample.py::test_logging": [
        ("INFO", "debug line"), ("INFO", "info line"), ("WARNING", "warning line"),
        ("FAIL", "error line"), ("FAIL", "critical line")],
    "pytest_sample.py::test_output": [
        ("INFO", "own info"), ("WARNING", "own warning"), ("INFO", "stdout: to stdout"),
        ("INFO", "stderr: to stderr")],
    "pytest_sample.py::test_parametrize[3.3]": [("INFO", "property volts=3.3")],
    "pytest_sample.py::test_skip": [("INFO", "Skipped: no hardware")],
    "pytest_sample.py::test_skipif": [("INFO", "Skipped: not on this station")],
    "pytest_sample.py::test_xfail": [("INFO", "xfail: known bug 12")],
    "station/test_station.py::TestBench::test_ramp": [("INFO", "Skipped: no supply on this bench")],
    "station/test_station.py::TestBench::test_relay": [("INFO", "xfail: the relay chatters")],
    "pytest_sample.py::test_xpass": [("INFO", "XPASS fixed meanwhile")],
    "pytest_sample.py::test_xpass_strict": [("FAIL", "[XPASS(strict)] strictly broken")],
}


class Failed(Exception):
    pass


def junit_cases(path):
    """{(classname, name): (verdict, seconds, skipped message)} of a JUnit file; verdict
    "passed", "failed" or "skipped"."""
    cases = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        identity = (case.get("classname"), case.get("name"))
        if identity in cases:
            raise Failed("%s: %s is in it twice" % (path, identity))
        kinds = {child.tag for child in case}
        verdict = ("failed" if kinds & {"failure", "error"} else
                   "skipped" if "skipped" in kinds else "passed")
        skipped = case.find("skipped")
        message = skipped.get("message") if skipped is not None else None
        cases[identity] = (verdict, float(case.get("time", "nan")), message)
    return cases


def junit_identity(nodeid):
    """(classname, name) of a node id as pytest's --junitxml names a case."""
    path, bracket, parameters = nodeid.partition("[")
    names = path.split("::")
    names[0] = re.sub(r"\.py$", "", names[0].replace("/", "."))
    return ".".join(names[:-1]), names[-1] + bracket + parameters


def report_records(path):
    """[(node id, verdict, [(label, text), ...])] of our report, in its order; the verdict
    of a record that is no actual test (no badge) is None."""
    records = []
    with open(path, encoding="utf-8") as report:
        for line in report.read().splitlines():
            header = HEADER.match(line)
            if header:
                name, badge = html.unescape(header.group(1)), header.group(2)
                records.append((name, badge.lower() if badge else None, []))
                continue
            message = LINE.match(line)
            if message and records:
                records[-1][2].append((message.group(1), html.unescape(message.group(2))))
    return records


def masked_report(source, path):
    """The report's text with placeholders for the style sheet, the date stamp, the rows
    of the machine and the moment, and object addresses in failure texts."""
    with open(os.path.join(source, "tests", "golden", "report-style-sheet.html"),
              encoding="utf-8") as sheet:
        style_sheet = sheet.read()
    with open(path, encoding="utf-8") as report:
        text = report.read()
    if style_sheet not in text:
        raise Failed("the report has no style sheet")
    text = text.replace(style_sheet, "@STYLE_SHEET@\n")
    text = re.sub(r"\d{4}-\d\d-\d\d \d\d-\d\d-\d\d", "@DATE_STAMP@", text)
    for row in ("OPERATING SYSTEM", "WORKSTATION", "DATE", "TIME", "OPERATOR"):
        text, count = re.subn(r"<STRONG>%s</STRONG>: [^<]*<BR>" % row,
                              "<STRONG>%s</STRONG>: @%s@<BR>" % (row, row.replace(" ", "_")),
                              text)
        if count != 1:
            raise Failed("the report has %d %s rows" % (count, row))
    return re.sub(r" at 0x[0-9a-f]+&gt;", " at @ADDRESS@&gt;", text)


def run_sample(python, source, work, env, name, extra):
    """Runs pytest over the samples in a folder of its own; returns our report's records,
    our JUnit cases and pytest's own."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "home"))
    shutil.copy(os.path.join(source, "tests", "python", SAMPLE), folder)
    os.makedirs(os.path.join(folder, os.path.dirname(STATION[1])))
    shutil.copy(os.path.join(source, "tests", "python", STATION[0]),
                os.path.join(folder, STATION[1]))
    with open(os.path.join(folder, "pytest.ini"), "w", encoding="utf-8") as ini:
        ini.write("[pytest]\njunit_family = xunit1\nlog_level = DEBUG\n")
    env = dict(env, HOME=os.path.join(folder, "home"))
    env.pop("XDG_CONFIG_HOME", None)
    command = [python, "-m", "pytest", "-p", "no:cacheprovider", "--testreport",
               "--testreport-name=" + name, "--testreport-junit=ours.xml",
               "--junitxml=theirs.xml"] + extra + [SAMPLE, STATION[1]]
    print("+", " ".join(command), flush=True)
    result = subprocess.run(command, cwd=folder, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    print(result.stdout, end="", flush=True)
    if result.returncode != 1:  # some sample tests fail on purpose
        raise Failed("pytest exited with %d" % result.returncode)
    summary = [line[len("testreport: "):] for line in result.stdout.splitlines()
               if line.startswith("testreport: ")]
    reports = [os.path.join(dirpath, file) for dirpath, _, files in
               os.walk(os.path.join(folder, "home")) for file in files if file.endswith(".html")]
    if len(summary) != 1 or reports != summary:
        raise Failed("%s: the summary names %s, the run wrote %s" % (name, summary, reports))
    if not extra:
        golden_path = os.path.join(source, "tests", "python", "pytest_sample_report.html")
        masked = masked_report(source, summary[0])
        if os.environ.get("TESTREPORT_UPDATE_GOLDEN"):
            with open(golden_path, "w", encoding="utf-8") as golden:
                golden.write(masked)
        with open(golden_path, encoding="utf-8") as golden:
            expected = golden.read()
        if masked != expected:
            raise Failed("%s: the report differs from pytest_sample_report.html" % name)
    return (report_records(summary[0]), junit_cases(os.path.join(folder, "ours.xml")),
            junit_cases(os.path.join(folder, "theirs.xml")))


def compare(name, records, ours, theirs):
    in_report = {}
    for nodeid, verdict, _ in records:
        if verdict is None:
            raise Failed("%s: record %r has no badge" % (name, nodeid))
        identity = junit_identity(nodeid)
        if identity in in_report:
            raise Failed("%s: %s is in the report twice" % (name, nodeid))
        in_report[identity] = verdict
    if len(theirs) != TEST_COUNT:
        raise Failed("%s: pytest's JUnit file has %d cases" % (name, len(theirs)))
    their_verdicts = {identity: case[0] for identity, case in theirs.items()}
    if in_report != their_verdicts:
        raise Failed("%s: report %s, pytest %s" % (name, in_report, their_verdicts))
    our_verdicts = {identity: case[0] for identity, case in ours.items()}
    if our_verdicts != their_verdicts:
        raise Failed("%s: our JUnit file %s, pytest %s" % (name, our_verdicts, their_verdicts))
    for identity, (_, seconds, message) in theirs.items():
        _, our_seconds, our_message = ours[identity]
        # pytest rounds the sum of the phases' durations to the millisecond, as we do.
        if not abs(our_seconds - seconds) <= 0.0015:
            raise Failed("%s: %s takes %s s in our JUnit file, %s s in pytest's" %
                         (name, identity, our_seconds, seconds))
        if our_message != message:
            raise Failed("%s: %s is skipped for %r in our JUnit file, %r in pytest's" %
                         (name, identity, our_message, message))
    # pytest-xdist names the worker first in a failure's text.
    lines = {nodeid: [line for line in lines
                      if not (line[0] == "INFO" and WORKER.match(line[1]))]
             for nodeid, _, lines in records}
    for nodeid, expected in EXPECTED_LINES.items():
        if lines.get(nodeid) != expected:
            raise Failed("%s: %s holds %s" % (name, nodeid, lines.get(nodeid)))
    skipped = sum(1 for verdict in their_verdicts.values() if verdict == "skipped")
    print("%s: %d tests (%d skipped), the verdicts match pytest's" %
          (name, len(theirs), skipped), flush=True)


KILLED = "pytest_sample_killed.py"
# What the recovered report of the killed run shows: the tests that finished, then the test
# that was running, whose record the plugin opened when its set-up began; recovery ends it
# with the line that says where the run ended (and adds no section after it).
KILLED_TEST = "pytest_sample_killed.py::test_is_killed"
KILLED_VERDICTS = [("pytest_sample_killed.py::test_passes", "passed"),
                   ("pytest_sample_killed.py::test_skips", "skipped"),
                   ("pytest_sample_killed.py::test_fails", "failed"),
                   (KILLED_TEST, "failed (aborted)")]
KILLED_HEADER = ("<DIV id='test-header'><A  name='anchor_4'>%s</A>"
                 "<DIV class='test-fail'>Failed (Aborted)</DIV></DIV>" % KILLED_TEST)
KILLED_LINES = [
    ("ABORT", "The run ended here: the application stopped before this test finished.")]


def check_killed(python, source, work, env, recover):
    """pytest killed with SIGKILL while a test runs; testreport-recover rebuilds the report
    of its run from the fragments and the journal."""
    folder = os.path.join(work, "killed")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "home"))
    shutil.copy(os.path.join(source, "tests", "python", KILLED), folder)
    mark = os.path.join(folder, "killed-test-started")
    env = dict(env, HOME=os.path.join(folder, "home"), TESTREPORT_KILL_MARK=mark)
    env.pop("XDG_CONFIG_HOME", None)
    command = [python, "-m", "pytest", "-p", "no:cacheprovider", "--testreport",
               "--testreport-name=killed", KILLED]
    print("+", " ".join(command), flush=True)
    with subprocess.Popen(command, cwd=folder, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL) as run:
        deadline = time.monotonic() + 60
        while not os.path.exists(mark):
            if run.poll() is not None or time.monotonic() > deadline:
                run.kill()
                raise Failed("killed: pytest ended (%s) before the test to kill began" %
                             run.returncode)
            time.sleep(0.02)
        os.kill(run.pid, signal.SIGKILL)
        run.wait()
    runs = [dirpath for dirpath, dirnames, _ in os.walk(os.path.join(folder, "home"))
            if "temp" in dirnames]
    if len(runs) != 1:
        raise Failed("killed: %d run folders with a temp folder: %s" % (len(runs), runs))
    result = subprocess.run([recover, runs[0]], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    print(result.stdout, end="", flush=True)
    recovered = result.stdout.strip()
    if result.returncode != 0 or not os.path.isfile(recovered):
        raise Failed("killed: testreport-recover exited with %d" % result.returncode)
    records = report_records(recovered)
    verdicts = [(nodeid, verdict) for nodeid, verdict, _ in records]
    if verdicts != KILLED_VERDICTS:
        raise Failed("killed: the recovered report holds %s" % verdicts)
    with open(recovered, encoding="utf-8") as report:
        headers = [line for line in report.read().splitlines()
                   if HEADER.match(line) and KILLED_TEST in line]
    if headers != [KILLED_HEADER]:
        raise Failed("killed: the running test's header lines are %s" % headers)
    if records[-1][2] != KILLED_LINES:
        raise Failed("killed: the running test holds %s" % records[-1][2])
    print("killed: the recovered report holds the %d finished tests and the running one" %
          (len(verdicts) - 1), flush=True)


def check(python, source, work, env, recover):
    for name, extra in (("one-process", []), ("xdist", ["-n", "4"])):
        compare(name, *run_sample(python, source, work, env, name, extra))
    check_killed(python, source, work, env, recover)
