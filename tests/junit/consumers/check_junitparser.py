"""Reads a JUnit file as publish-unit-test-result-action does, with Debian's junitparser on
lxml, and compares counts, per-case results, names, times and properties (the suite's, and
a case's user abort) with the expectations.

    /usr/bin/python3 check_junitparser.py FILE.xml EXPECTED.json VALUES.json
"""
import sys

import junitparser
import junitparser.junitparser as parser_module
from junitparser import Error, Failure, JUnitXml, Skipped

import expectations


def result_of(case):
    results = case.result
    if not results:
        return {"result": "passed"}
    kinds = {Failure: "failure", Error: "error", Skipped: "skipped"}
    first = results[0]
    return {"result": kinds[type(first)], "type": first.type, "message": first.message}


def seconds(value):
    """Whole seconds as an int, else the time to the millisecond."""
    return int(value) if float(value).is_integer() else round(float(value), 3)


def aborted_by_user(case):
    """The case's user-abort property, which junitparser leaves to the element."""
    found = case._elem.findall("properties/property[@name='aborted-by-user']")
    return [p.get("value") for p in found]


def main():
    xml_path, expected_path, values_path = sys.argv[1:4]
    expected = expectations.load(expected_path, values_path)
    differences = []
    if parser_module.etree.__name__ != "lxml.etree":
        differences.append("junitparser does not parse with lxml")
    if junitparser.version != "2.8.0":
        differences.append(f"junitparser {junitparser.version}, not 2.8.0")

    xml = JUnitXml.fromfile(xml_path)
    root = {"name": xml.name, "tests": xml.tests, "failures": xml.failures,
            "errors": xml.errors, "skipped": xml.skipped, "time": seconds(xml.time)}
    if not expectations.matches(root, expected["testsuites"]):
        differences.append(f"testsuites: {root} != {expected['testsuites']}")

    suites = list(xml)
    if len(suites) != 1:
        return expectations.report(differences + [f"{len(suites)} test suites, not 1"])
    suite = suites[0]
    attributes = {"name": suite.name, "tests": suite.tests, "failures": suite.failures,
                  "errors": suite.errors, "skipped": suite.skipped,
                  "time": seconds(suite.time), "timestamp": suite.timestamp,
                  "hostname": suite.hostname}
    if not expectations.matches(attributes, expected["testsuite"]):
        differences.append(f"testsuite: {attributes} != {expected['testsuite']}")

    properties = [[p.name, p.value] for p in suite.properties()]
    if properties != expected["properties"]:
        differences.append(f"properties: {properties} != {expected['properties']}")

    cases = []
    for case in suite:
        entry = {"classname": case.classname, "name": case.name, "time": seconds(case.time)}
        entry.update(result_of(case))
        if aborted_by_user(case):
            entry["aborted_by_user"] = aborted_by_user(case)
        cases.append(entry)
    if len(cases) != len(expected["cases"]):
        differences.append(f"{len(cases)} cases, expected {len(expected['cases'])}")
    for got, want in zip(cases, expected["cases"]):
        if not expectations.matches(got, want):
            differences.append(f"case: {got} != {want}")

    # The suite's counts agree with its cases.
    counted = {"tests": len(cases),
               "failures": sum(c["result"] == "failure" for c in cases),
               "errors": sum(c["result"] == "error" for c in cases),
               "skipped": sum(c["result"] == "skipped" for c in cases)}
    for owner, values in (("suite", attributes), ("root", root)):
        declared = {k: values[k] for k in counted}
        if counted != declared:
            differences.append(f"counts of the cases {counted} != the {owner}'s {declared}")
    return expectations.report(differences)


sys.exit(main())
