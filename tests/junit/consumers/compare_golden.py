"""Compares a JUnit file whole with its golden file, whose @NAME@ placeholders stand for
the run's own values (escaped as the file escapes them). On a difference prints a unified
diff, long lines shortened.

    /usr/bin/python3 compare_golden.py GOLDEN.xml FILE.xml VALUES.json
"""
import json
import subprocess
import sys
from xml.sax.saxutils import escape


def main():
    golden_path, actual_path, values_path = sys.argv[1:4]
    with open(values_path, encoding="utf-8") as f:
        values = json.load(f)
    with open(golden_path, "rb") as f:
        expected = f.read()
    for name, value in values.items():
        text = escape(value, {'"': "&quot;"}).encode("utf-8")
        expected = expected.replace(b"@" + name.encode() + b"@", text)
    with open(actual_path, "rb") as f:
        actual = f.read()
    if expected == actual:
        return 0
    expected_path = actual_path + ".expected"
    with open(expected_path, "wb") as f:
        f.write(expected)
    diff = subprocess.run(["diff", "-u", expected_path, actual_path], stdout=subprocess.PIPE)
    lines = diff.stdout.decode("utf-8", "replace").splitlines()
    for line in lines[:200]:
        print(line[:300])
    if len(lines) > 200:
        print(f"... {len(lines) - 200} more diff lines")
    return 1


sys.exit(main())
