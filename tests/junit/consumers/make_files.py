"""Runs the hostile suite, the verdict suite and the sample application, each with a
Documents folder of its own, and keeps the JUnit file each leaves as WORK/NAME.xml and its
HTML report as WORK/NAME.html, with the run's own values (workstation, operator, operating
system, log name, timestamp) in WORK/NAME.values.json.
The values come from the summary rows of the HTML report of the same run, so the checks
compare everything else against fixed expectations.

    make_files.py WORK NAME=PROGRAM [NAME=PROGRAM...]
"""
import json
import os
import re
import shutil
import subprocess
import sys


def summary_value(report, label):
    match = re.search(r"\t<DIV[^>]*><STRONG>" + re.escape(label) + r"</STRONG>: (.*)<BR></DIV>\n",
                      report)
    if not match:
        raise SystemExit(f"no {label} row in the report")
    return match.group(1)


def run(work, name, program):
    home = os.path.join(work, "home-" + name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    env = dict(os.environ, HOME=home, ZK_JUNIT_REPORT="1")
    env.pop("XDG_DOCUMENTS_DIR", None)
    env.pop("ZK_SHOW_EXTENDED_SUMMARY", None)
    result = subprocess.run([program], env=env, stdout=subprocess.PIPE, check=True, text=True)
    lines = result.stdout.splitlines()
    # The JUnit file's path stands on the line before the report's, which is the last.
    junit_path, report_path = lines[-2], lines[-1]
    # A label ("JUnit: ", "Report: ") may stand in front of the path.
    junit_path = re.sub(r"^JUnit: ", "", junit_path)
    report_path = re.sub(r"^Report: ", "", report_path)
    with open(report_path, encoding="utf-8", errors="replace") as f:
        report = f.read()
    log_name = summary_value(report, "LOG NAME")
    stamp = re.search(r"(\d{4}-\d\d-\d\d) (\d\d)-(\d\d)-(\d\d)$", log_name)
    values = {
        "HOSTNAME": summary_value(report, "WORKSTATION") or "localhost",
        "OPERATOR": summary_value(report, "OPERATOR"),
        "OS": summary_value(report, "OPERATING SYSTEM"),
        "LOG_NAME": log_name,
        "TIMESTAMP": "%sT%s:%s:%s" % stamp.groups(),
    }
    shutil.copyfile(junit_path, os.path.join(work, name + ".xml"))
    shutil.copyfile(report_path, os.path.join(work, name + ".html"))
    with open(os.path.join(work, name + ".values.json"), "w", encoding="utf-8") as f:
        json.dump(values, f, indent=1)
    shutil.rmtree(home)


def main():
    work = sys.argv[1]
    os.makedirs(work, exist_ok=True)
    for argument in sys.argv[2:]:
        name, program = argument.split("=", 1)
        run(work, name, program)


main()
