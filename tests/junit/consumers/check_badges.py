"""Compares a JUnit file with the HTML report of the same run, test by test, reading the
file with Python's ElementTree: each actual test's case in order carries the verdict of its
badge (Passed, Failed, Failed (Aborted), Skipped, Not known) under the test's name, that
name with a " #n" suffix when the name repeats, or, for a record with a JUnit identity of
its own, the name that with its classname makes "classname.name"; the counts of the root, the suite, the
cases and the report's badges and summary agree.

    /usr/bin/python3 check_badges.py FILE.xml REPORT.html
"""
import html
import re
import sys
import xml.etree.ElementTree as ElementTree

HEADER = re.compile(
    r"<DIV id='test-header'><A  name='anchor_\d+'>(?:<A href='[^']*'>)?(.*?)</A>(?:</A>)?"
    r"<DIV class='(test-[a-z]+)'[^>]*>([^<]*)</DIV></DIV>$")
BADGE_CLASSES = {"Passed": "test-pass", "Failed": "test-fail",
                 "Failed (Aborted)": "test-fail", "Skipped": "test-skip",
                 "Not known": "test-unknown"}


def verdict_of(case):
    """The badge's words that a case's element stands for."""
    for child in case:
        if child.tag == "skipped":
            return "Skipped"
        if child.tag == "failure":
            return "Failed"
        if child.tag == "error":
            return {"ABORT": "Failed (Aborted)", "NOT-KNOWN": "Not known"}.get(
                child.get("type"), "error " + str(child.get("type")))
    return "Passed"


def main():
    xml_path, report_path = sys.argv[1:3]
    differences = []
    with open(report_path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    badges = []
    for line in lines:
        match = HEADER.match(line)
        if match:
            name, css, words = match.groups()
            badges.append((html.unescape(name), words))
            if BADGE_CLASSES.get(words) != css:
                differences.append(f"badge {words!r} of {name!r} has the class {css}")
    summary = re.search(r"<STRONG>NUMBER OF TESTS</STRONG>: (\d+)<BR>", "\n".join(lines))

    root = ElementTree.parse(xml_path).getroot()
    suite = root.find("testsuite")
    cases = [c for c in suite.iter("testcase") if not c.get("name").startswith("[section] ")]
    sections = [c for c in suite.iter("testcase") if c.get("name").startswith("[section] ")]
    if len(cases) != len(badges):
        differences.append(f"{len(cases)} test cases, {len(badges)} badges in the report")
    for case, (name, words) in zip(cases, badges):
        case_name = case.get("name")
        own_identity = f"{case.get('classname')}.{case_name}" == name
        if (case_name != name and not own_identity
                and not re.fullmatch(re.escape(name) + r" #\d+", case_name)):
            differences.append(f"case {case_name!r} stands where the report has {name!r}")
        if verdict_of(case) != words:
            differences.append(f"{case_name!r}: {verdict_of(case)} in the file, {words} in the report")

    every = list(suite.iter("testcase"))
    counted = {
        "tests": len(every),
        "failures": sum(verdict_of(c) == "Failed" for c in every),
        "errors": sum(any(e.tag == "error" for e in c) for c in every),
        "skipped": sum(verdict_of(c) == "Skipped" for c in every),
    }
    for element in (root, suite):
        declared = {k: int(element.get(k, "-1")) for k in counted}
        if declared != counted:
            differences.append(f"<{element.tag}> declares {declared}, its cases {counted}")
    from_badges = {
        "tests": len(badges) + len(sections),
        "failures": sum(w == "Failed" for _, w in badges),
        "errors": sum(w in ("Failed (Aborted)", "Not known") for _, w in badges) + len(sections),
        "skipped": sum(w == "Skipped" for _, w in badges),
    }
    if from_badges != counted:
        differences.append(f"the report's badges count {from_badges}, the cases {counted}")
    if not summary or int(summary.group(1)) != len(badges):
        differences.append(f"NUMBER OF TESTS {summary and summary.group(1)}, {len(badges)} badges")
    for difference in differences:
        print(difference)
    return 1 if differences else 0


sys.exit(main())
