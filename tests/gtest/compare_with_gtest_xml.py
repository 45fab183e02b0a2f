"""Compares a GoogleTest run's own XML (--gtest_output=xml) with this library's report and
JUnit file of the same run, test by test: the verdict (passed, failed, skipped) in
GoogleTest's XML equals the HTML badge and our JUnit case's, our JUnit case has GoogleTest's
classname and name, its time is GoogleTest's to the millisecond, and the skipped counts of
the three agree. Prints every difference; exit status 1 when there is one.

usage: compare_with_gtest_xml.py GTEST_XML REPORT_HTML JUNIT_XML
"""

import html
import re
import sys
import xml.etree.ElementTree as ElementTree

BADGES = {"Passed": "passed", "Failed": "failed", "Failed (Aborted)": "failed",
          "Skipped": "skipped"}


def case_verdict(case):
    """passed, failed or skipped, as a JUnit consumer reads a testcase element."""
    if case.find("failure") is not None or case.find("error") is not None:
        return "failed"
    if case.find("skipped") is not None:
        return "skipped"
    return "passed"


def gtest_cases(path):
    """(classname, name, display name, verdict, seconds) per GoogleTest testcase."""
    cases = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        classname = case.get("classname")
        name = case.get("name")
        display = classname + "." + name
        if case.get("value_param") is not None:
            display += " (GetParam() = " + case.get("value_param") + ")"
        elif case.get("type_param") is not None:
            display += " (TypeParam = " + case.get("type_param") + ")"
        verdict = case_verdict(case)
        if verdict != "failed" and case.get("result") == "skipped":
            verdict = "skipped"
        cases.append((classname, name, display, verdict, float(case.get("time"))))
    return cases


def report_badges(path):
    """Badge per test name of the HTML report's headers."""
    with open(path, encoding="utf-8") as report:
        text = report.read()
    badges = {}
    header = re.compile(r"<DIV id='test-header'>(.*?)<DIV class='test-[a-z]+'[^>]*>([^<]*)</DIV></DIV>")
    for anchors, badge in header.findall(text):
        name = html.unescape(re.sub(r"<[^>]*>", "", anchors))
        badges[name] = badge
    return badges


def main(gtest_xml, report_html, junit_xml):
    differences = []
    expected = gtest_cases(gtest_xml)
    badges = report_badges(report_html)
    junit_root = ElementTree.parse(junit_xml).getroot()
    junit_cases = {}
    for case in junit_root.iter("testcase"):
        junit_cases.setdefault((case.get("classname"), case.get("name")), []).append(case)

    for classname, name, display, verdict, seconds in expected:
        badge = badges.get(display)
        if badge is None:
            differences.append(f"{display}: not in the report")
        elif BADGES.get(badge) != verdict:
            differences.append(f"{display}: GoogleTest {verdict}, the report's badge {badge}")
        found = junit_cases.get((classname, name), [])
        if len(found) != 1:
            differences.append(f"{classname} / {name}: {len(found)} JUnit cases of that "
                               "classname and name instead of 1")
            continue
        ours = case_verdict(found[0])
        if ours != verdict:
            differences.append(f"{classname} / {name}: GoogleTest {verdict}, our JUnit {ours}")
        time = float(found[0].get("time", "nan"))
        if not abs(time - seconds) < 0.0005:
            differences.append(f"{classname} / {name}: GoogleTest's time {seconds}, ours {time}")

    skipped = sum(1 for case in expected if case[3] == "skipped")
    gtest_root = ElementTree.parse(gtest_xml).getroot()
    counts = {
        "GoogleTest's testsuite skipped attributes": sum(
            int(suite.get("skipped", "0")) for suite in gtest_root.iter("testsuite")),
        "the report's Skipped badges": sum(1 for badge in badges.values() if badge == "Skipped"),
        "our JUnit testsuite skipped attributes": sum(
            int(suite.get("skipped", "0")) for suite in junit_root.iter("testsuite")),
        "our JUnit skipped elements": sum(1 for _ in junit_root.iter("skipped")),
    }
    if junit_root.tag == "testsuites" and junit_root.get("skipped") is not None:
        counts["our JUnit testsuites skipped attribute"] = int(junit_root.get("skipped"))
    for what, count in counts.items():
        if count != skipped:
            differences.append(f"{what}: {count}, GoogleTest skipped {skipped} tests")
    if skipped == 0:
        differences.append("GoogleTest skipped no test: nothing compared")

    for difference in differences:
        print(difference)
    print(f"{len(expected)} tests, {skipped} skipped, {len(differences)} differences")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
