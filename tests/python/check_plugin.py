"""The pytest plugin over pytest_sample.py (every outcome pytest knows), in one process and
with pytest-xdist's -n 4: per node id, the verdict in our report (its badge) and in our
JUnit file equals pytest's own --junitxml; every test is in the one report once; chosen
records hold exactly the expected message lines.

The one-process report is also compared whole with pytest_sample_report.html, with
placeholders for what depends on the machine and the moment.

A skipped or xfailed test is a record that is no actual test, "<node id> (skipped)" without
a badge, and is no case of our JUnit file: the library has no skipped verdict, so for those
tests the check compares only that they are shown as skipped.

Used by check_wheel.py with the venv's Python: check(python, source, work, env).
"""

import html
import os
import re
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

SAMPLE = "pytest_sample.py"
HEADER = re.compile(r"^<DIV id='test-header'>(?:<A  name='anchor_\d+'>)?(?:<A href='#[^']*'>)?"
                    r"(.*?)(?:</A>)*(?:<DIV class='test-\w+'>(Passed|Failed)</DIV>)?</DIV>$")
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
    "pytest_sample.py::test_skip (skipped)": [("INFO", "Skipped: no hardware")],
    "pytest_sample.py::test_skipif (skipped)": [("INFO", "Skipped: not on this station")],
    "pytest_sample.py::test_xfail (skipped)": [("INFO", "xfail: known bug 12")],
    "pytest_sample.py::test_xpass": [("INFO", "XPASS fixed meanwhile")],
    "pytest_sample.py::test_xpass_strict": [("FAIL", "[XPASS(strict)] strictly broken")],
}


class Failed(Exception):
    pass


def junit_verdicts(path, pytest_names):
    """{node id: "passed" | "failed" | "skipped"} of a JUnit file."""
    verdicts = {}
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        name = case.get("name")
        nodeid = SAMPLE + "::" + name if pytest_names else name
        if nodeid in verdicts:
            raise Failed("%s: %s is in it twice" % (path, nodeid))
        kinds = {child.tag for child in case}
        verdicts[nodeid] = ("failed" if kinds & {"failure", "error"} else
                            "skipped" if "skipped" in kinds else "passed")
    return verdicts


def report_records(path):
    """[(node id, verdict, [(label, text), ...])] of our report, in its order."""
    records = []
    with open(path, encoding="utf-8") as report:
        for line in report.read().splitlines():
            header = HEADER.match(line)
            if header:
                name, badge = html.unescape(header.group(1)), header.group(2)
                records.append((name, badge, []))
                continue
            message = LINE.match(line)
            if message and records:
                records[-1][2].append((message.group(1), html.unescape(message.group(2))))
    result = []
    for name, badge, lines in records:
        if badge is None and name.endswith(" (skipped)"):
            result.append((name[:-len(" (skipped)")], "skipped", name, lines))
        elif badge is not None:
            result.append((name, badge.lower(), name, lines))
        else:
            raise Failed("record %r has no badge and is not a skipped test" % name)
    return result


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
    """Runs pytest over the sample in a folder of its own; returns our report's records,
    our JUnit verdicts and pytest's own."""
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "home"))
    shutil.copy(os.path.join(source, "tests", "python", SAMPLE), folder)
    with open(os.path.join(folder, "pytest.ini"), "w", encoding="utf-8") as ini:
        ini.write("[pytest]\njunit_family = xunit1\nlog_level = DEBUG\n")
    env = dict(env, HOME=os.path.join(folder, "home"))
    env.pop("XDG_CONFIG_HOME", None)
    command = [python, "-m", "pytest", "-p", "no:cacheprovider", "--testreport",
               "--testreport-name=" + name, "--testreport-junit=ours.xml",
               "--junitxml=theirs.xml"] + extra + [SAMPLE]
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
        with open(os.path.join(source, "tests", "python", "pytest_sample_report.html"),
                  encoding="utf-8") as golden:
            expected = golden.read()
        if masked_report(source, summary[0]) != expected:
            raise Failed("%s: the report differs from pytest_sample_report.html" % name)
    return (report_records(summary[0]), junit_verdicts(os.path.join(folder, "ours.xml"), False),
            junit_verdicts(os.path.join(folder, "theirs.xml"), True))


def compare(name, records, ours, theirs):
    in_report = {}
    for nodeid, verdict, _, _ in records:
        if nodeid in in_report:
            raise Failed("%s: %s is in the report twice" % (name, nodeid))
        in_report[nodeid] = verdict
    if len(theirs) != 13:
        raise Failed("%s: pytest's JUnit file has %d cases" % (name, len(theirs)))
    if in_report != theirs:
        raise Failed("%s: report %s, pytest %s" % (name, in_report, theirs))
    expected_junit = {nodeid: verdict for nodeid, verdict in theirs.items()
                      if verdict != "skipped"}
    if ours != expected_junit:
        raise Failed("%s: our JUnit file %s, pytest %s" % (name, ours, expected_junit))
    # pytest-xdist names the worker first in a failure's text.
    lines = {shown: [line for line in lines
                     if not (line[0] == "INFO" and WORKER.match(line[1]))]
             for _, _, shown, lines in records}
    for shown, expected in EXPECTED_LINES.items():
        if lines.get(shown) != expected:
            raise Failed("%s: %s holds %s" % (name, shown, lines.get(shown)))
    print("%s: %d tests, the verdicts match pytest's" % (name, len(theirs)), flush=True)


def check(python, source, work, env):
    for name, extra in (("one-process", []), ("xdist", ["-n", "4"])):
        compare(name, *run_sample(python, source, work, env, name, extra))
