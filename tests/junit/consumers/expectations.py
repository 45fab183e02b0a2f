"""Expected contents of a JUnit file, shared by the consumer checks: a JSON file whose
strings may hold @NAME@ placeholders for the run's own values, and whose long texts may be
written as a list of [piece, count] pairs, the pieces repeated and joined."""
import json
import re


def _fill(value, values):
    if isinstance(value, str):
        return re.sub(r"@([A-Z_]+)@", lambda m: values[m.group(1)], value)
    if isinstance(value, list) and value and all(
            isinstance(p, list) and len(p) == 2 and isinstance(p[1], int) for p in value):
        return "".join(_fill(piece, values) * count for piece, count in value)
    if isinstance(value, list):
        return [_fill(v, values) for v in value]
    if isinstance(value, dict):
        return {k: _fill(v, values) for k, v in value.items()}
    return value


def load(expected_path, values_path):
    with open(values_path, encoding="utf-8") as f:
        values = json.load(f)
    with open(expected_path, encoding="utf-8") as f:
        return _fill(json.load(f), values)


def matches(got, want):
    """Equal dictionaries, but that a wanted null time matches any time of zero or more."""
    if set(got) != set(want):
        return False
    for key, value in want.items():
        if value is None and key == "time":
            if not (isinstance(got[key], (int, float)) and got[key] >= 0):
                return False
        elif got[key] != value:
            return False
    return True


def report(differences):
    """Prints the differences; the exit status of the check."""
    for difference in differences:
        print(difference)
    return 1 if differences else 0
