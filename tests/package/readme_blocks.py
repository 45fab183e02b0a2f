"""Every fenced code block of README.md, taken from the README's text when the test runs:
each block is run the way a reader would run it (against the library installed into a
prefix of the test's own, with HOME in the test's folder), or is named with the reason it
cannot run here. A block that no rule knows fails the test, so that a new block gets a rule.

    readme_blocks.py README BUILD_DIR WORK_DIR

Blocks are told apart by their fence's language and their content (the commands they run,
the calls they make), not by the README's wording around them. Prints one line per block,
"readme: line N (lang): ran" or "readme: line N (lang): not run: <reason>", and at the end
"readme blocks: all checks passed" or "readme blocks: FAILED: ...".
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

README, BUILD_DIR, WORK = sys.argv[1:4]
PREFIX = os.path.join(WORK, "prefix")
HOME = os.path.join(WORK, "home")
STAMP = re.compile(r"\d{4}-\d{2}-\d{2} \d{2}-\d{2}-\d{2}")


class Failure(Exception):
    pass


def blocks(text):
    """(line number, language, body) of each fenced block."""
    found = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        opening = re.match(r"^(\s*)```(\S*)\s*$", lines[i])
        if not opening:
            i += 1
            continue
        indent, language = opening.groups()
        start = i + 1
        i += 1
        body = []
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        if i == len(lines):
            raise Failure("the block of line %d is not closed" % start)
        found.append((start, language, "\n".join(body) + "\n"))
        i += 1
    return found


def environment(**extra):
    env = dict(os.environ)
    env["HOME"] = HOME
    env.pop("XDG_CONFIG_HOME", None)
    for name in ("ZK_JUNIT_REPORT", "ZK_RECOVERY_STATE", "ZK_SYNC_ON_CLOSE", "TESTREPORT",
                 "ZK_SHOW_EXTENDED_SUMMARY"):
        env.pop(name, None)
    env["PYTHONPATH"] = os.path.join(PREFIX, "lib", "python3", "dist-packages")
    env.update(extra)
    return env


def run(command, cwd, what, env=None):
    result = subprocess.run(command, cwd=cwd, env=env or environment(), capture_output=True,
                            text=True, timeout=600)
    if result.returncode != 0:
        raise Failure("%s exited with %d:\n%s%s" % (what, result.returncode, result.stdout,
                                                   result.stderr))
    return result.stdout


def own_folder(name):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def expect_report(path, what):
    path = path.strip()
    if not (path.endswith(".html") and os.path.isfile(path) and
            path.startswith(os.path.join(HOME, "Documents") + os.sep)):
        raise Failure("%s gave no report under the test's Documents folder: %r" % (what, path))


# The runnable blocks. Each takes the block and every block of the README (some are run
# together: a program and the commands that build it).

def run_python_suite(body, _all):
    folder = own_folder("python")
    with open(os.path.join(folder, "snippet.py"), "w", encoding="utf-8") as snippet:
        snippet.write(body)
    output = run(["/usr/bin/python3", "snippet.py"], folder, "the Python block")
    report = output.strip().split("\n")[-1]
    expect_report(report, "the Python block")
    left = [n for n in os.listdir(os.path.dirname(report)) if n.startswith("temp")]
    if left:
        raise Failure("the Python block left %r beside its report" % left)


def gtest_cmake_lines(all_blocks):
    for _line, language, body in all_blocks:
        if language == "cmake" and "TestReport::gtest" in body:
            return body
    raise Failure("no CMake lines for the GoogleTest listener")


def run_gtest_main(body, all_blocks):
    folder = own_folder("gtest")
    source = os.path.join(folder, "app")
    os.makedirs(source)
    with open(os.path.join(source, "main.cpp"), "w", encoding="utf-8") as main:
        main.write(body)
    # The README gives main and the CMake lines; a project and a test are the reader's own.
    with open(os.path.join(source, "hub_test.cpp"), "w", encoding="utf-8") as test:
        test.write('#include <gtest/gtest.h>\n\nTEST(Hub, Reads5V) { EXPECT_EQ(5, 2 + 3); }\n')
    with open(os.path.join(source, "CMakeLists.txt"), "w", encoding="utf-8") as project:
        project.write("cmake_minimum_required(VERSION 3.20)\nproject(app LANGUAGES CXX)\n"
                      "add_executable(app main.cpp hub_test.cpp)\n" +
                      gtest_cmake_lines(all_blocks))
    build = os.path.join(folder, "build")
    run(["cmake", "-S", source, "-B", build, "-DCMAKE_PREFIX_PATH=" + PREFIX], folder,
        "configuring the GoogleTest program")
    run(["cmake", "--build", build], folder, "building the GoogleTest program")
    output = run([os.path.join(build, "app"), "--testreport"], folder, "the GoogleTest program")
    reports = re.findall(r"^\[ REPORT   \] (.+)$", output, re.M)
    if len(reports) != 1:
        raise Failure("the GoogleTest program printed no report line:\n" + output)
    expect_report(reports[0], "the GoogleTest program")


def dead_run():
    """A run of the README's application names whose process ends before its report."""
    code = ("import os, testreport\n"
            "suite = testreport.Suite('Hub: Power/Reset', 'Hub\\\\Power', 'Lab 2', True, 'x')\n"
            "test = suite.add_test('Port voltages')\n"
            "test.generate_temp_header()\n"
            "test.write(testreport.Status.INFO, 'Port 1: 5.02 V')\n"
            "print(suite.log_directory, flush=True)\n"
            "os._exit(0)\n")
    return run(["/usr/bin/python3", "-c", code], WORK, "the dying run").strip()


def run_recovery(body, _all):
    directory = dead_run()
    stamp = os.path.basename(directory)
    commands = [line[2:] for line in body.split("\n") if line.startswith("$ ")]
    if not commands:
        raise Failure("the recovery block has no command")
    for command in commands:
        # The README's prefix, home and date stamp are the reader's; here the test's.
        command = command.replace("/opt/testreport", PREFIX)
        command = re.sub(r"/home/[a-z]+", HOME, command)
        command = STAMP.sub(stamp, command)
        output = run(["sh", "-c", command], WORK, command)
        expect_report(output.split("\n")[0], command)


def ci_commands(language, body):
    """The shell commands a CI snippet runs: a GitLab job's script, a GitHub job's run
    steps, a Jenkins stage's sh steps; None when the YAML cannot be read here."""
    if language == "groovy":
        return re.findall(r"\bsh '([^']*)'", body)
    try:
        import yaml  # Debian's python3-yaml
    except ImportError:
        return None
    document = yaml.safe_load(body)
    jobs = document if isinstance(document, list) else list((document or {}).values())
    commands = []
    for job in jobs:
        if isinstance(job, dict):
            commands += job.get("script", [])
            if "run" in job:
                commands.append(job["run"])
    return commands


def run_ci_snippet(body, all_blocks, language):
    """Runs the snippet's commands in a workspace of their own, with the README's
    application replaced by the installed sample (the README's application itself is built
    and run by the test readme_application); they must leave one JUnit file in reports/."""
    commands = ci_commands(language, body)
    if commands is None:
        return "no YAML parser (python3-yaml) here"
    if not commands:
        raise Failure("the CI snippet runs no command")
    folder = own_folder("ci-" + language)
    sample = os.path.join(PREFIX, "bin", "sample_suite")
    if not os.path.isfile(sample):
        raise Failure("the installed prefix has no sample_suite")
    workspace = {name: folder for name in ("WORKSPACE", "CI_PROJECT_DIR", "GITHUB_WORKSPACE")}
    for command in commands:
        run(["sh", "-e", "-c", command.replace("hub_tests/build/hub_tests", sample)], folder,
            command, environment(LD_LIBRARY_PATH=os.path.join(PREFIX, "lib"), **workspace))
    reports = os.path.join(folder, "reports")
    written = sorted(n for n in os.listdir(reports) if n.endswith(".xml")) \
        if os.path.isdir(reports) else []
    if len(written) != 1:
        raise Failure("the CI commands left %r in reports/, not one JUnit file" % written)
    return None


def run_installed_python(body, _all):
    """The lines that use the installed package (the install itself is the test's own)."""
    lines = [line for line in body.split("\n") if "PYTHONPATH=/opt/testreport" in line]
    for line in lines:
        output = run(["sh", "-c", line.replace("/opt/testreport", PREFIX)], WORK, line)
        if not re.match(r"^\d+\.\d+\.\d+\n$", output):
            raise Failure("%s printed %r, not a version" % (line, output))


RUNNERS = [
    # (language, what the body holds, runner)
    ("python", "testreport.Suite(", run_python_suite),
    ("cpp", "InstallGTestReport", run_gtest_main),
    ("console", "testreport-recover", run_recovery),
    ("yaml", "ZK_JUNIT_REPORT", lambda body, blocks: run_ci_snippet(body, blocks, "yaml")),
    ("groovy", "ZK_JUNIT_REPORT", lambda body, blocks: run_ci_snippet(body, blocks, "groovy")),
    ("sh", "PYTHONPATH=/opt/testreport", run_installed_python),
]

# Blocks that do not run here, each with its reason.
REASONS = [
    ("cmake", "TestReport::gtest", "run with the GoogleTest main above"),
    ("cpp", "CTestSuiteLog suite(", "the README's application: built and run by the test "
     "readme_application"),
    ("cmake", "TestReport::testreport", "the README's application's project: built by the "
     "test readme_application"),
    ("sh", "hub_tests/build/hub_tests", "the README's application's commands: the test "
     "readme_application runs them"),
    ("csharp", "", "the README's C# program: built and run with the README's commands by the "
     "test dotnet_readme"),
    ("sh", "mcs ", "the C# program's commands: run by the test dotnet_readme"),
    ("python", "def test_", "a pytest test file: the plugin is run from outside the tree by "
     "the test python_wheel"),
    ("sh", "pytest", "pytest in the reader's venv: the test python_wheel runs the plugin"),
    ("sh", "scripts/sample.sh", "the two commands: the test command itself; the sample they "
     "build is built here too"),
    ("sh", "scripts/gtest-sample.sh", "runs the whole GoogleTest sample; the gtest_report "
     "tests run it"),
    ("sh", "python-wheel.sh", "builds the wheel from a fresh build: the test python_wheel "
     "does"),
    ("sh", "cmake --install build/release", "builds and installs the library: every test "
     "here starts from that installation"),
    ("sh", "build-win", "the Windows build under Wine: scripts/test-windows.sh runs it"),
    ("sh", "bench/run", "the benchmarks take minutes and are not part of the tests"),
    ("cpp", "suite.SuitePassed() ? 0 : 1", "the end of the README's application: built and "
     "run by the test readme_application"),
    ("cpp", "->Skip(", "a record of the README's application, skipped: the skipped verdict's "
     "report and JUnit file are checked by the tests SkippedTests and junit_consumers"),
    ("", "", "a listing of files, not something to run"),
]


def main():
    with open(README, encoding="utf-8") as readme:
        all_blocks = blocks(readme.read())
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(HOME)
    run(["cmake", "--install", BUILD_DIR, "--prefix", PREFIX], WORK, "installing the library")
    failures = []
    for line, language, body in all_blocks:
        label = "readme: line %d (%s)" % (line, language or "no language")
        try:
            runner = next((r for lang, marker, r in RUNNERS
                           if lang == language and marker in body), None)
            if runner:
                reason = runner(body, all_blocks)
                print(label + (": not run: " + reason if reason else ": ran"))
                continue
            reason = next((r for lang, marker, r in REASONS
                           if lang == language and marker in body), None)
            if reason is None:
                raise Failure("no rule for this block:\n" + body)
            print(label + ": not run: " + reason)
        except Failure as failure:
            failures.append("%s: %s" % (label, failure))
        except subprocess.TimeoutExpired as timeout:
            failures.append("%s: timed out: %s" % (label, timeout))
    if failures:
        print("readme blocks: FAILED:\n" + "\n".join(failures))
        return 1
    print("readme blocks: all checks passed")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Failure as failure:
        print("readme blocks: FAILED: %s" % failure)
        sys.exit(1)
