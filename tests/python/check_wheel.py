"""The Python package as a user gets it: the wheel built from this build tree, installed
into a fresh venv and imported from a folder outside the source tree with no environment
variable naming the library; the binding's unittest tests run against it there, and the
pytest plugin runs over a sample of every outcome (check_plugin.py); the package that
cmake --install puts under <prefix>/lib/python3/dist-packages works too.

    check_wheel.py SOURCE_DIR BUILD_DIR WORK_DIR
    check_wheel.py --windows SOURCE_DIR BUILD_DIR WORK_DIR

With --windows the build tree is the MinGW build: Windows Python cannot run here, so its
wheel is checked by its name and its list of files only.

The last line is "python wheel: all checks passed" or "python wheel: FAILED: <reason>".
"""

import os
import shutil
import subprocess
import sys
import zipfile

import check_plugin

PYTHON = "/usr/bin/python3"


Failed = check_plugin.Failed


def run(command, cwd, env=None, quiet=False):
    """Runs a command, its output shown unless quiet; a non-zero exit is a failure."""
    print("+", " ".join(command), flush=True)
    result = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if not quiet or result.returncode != 0:
        print(result.stdout, end="", flush=True)
    if result.returncode != 0:
        raise Failed("%s exited with %d" % (command[0], result.returncode))
    return result.stdout


def clean_environment():
    """The environment of a user who never set anything for this library."""
    env = {name: value for name, value in os.environ.items()
           if name not in ("TESTREPORT_LIBRARY", "LD_LIBRARY_PATH", "PYTHONPATH", "PYTHONHOME")}
    env["PYTHONDONTWRITEBYTECODE"] = "1"
    return env


def project_version(build):
    """The project's version as CMake read it from project()."""
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as cache:
        for line in cache:
            if line.startswith("CMAKE_PROJECT_VERSION:STATIC="):
                return line.split("=", 1)[1].strip()
    raise Failed("no project version in the build tree")


LINUX = ("linux_x86_64", ["libtestreport.so.1", "libbaseutil.so.1"])
WINDOWS = ("win_amd64", ["testreport.dll", "baseutil.dll", "libstdc++-6.dll",
                         "libgcc_s_seh-1.dll", "libwinpthread-1.dll"])


def build_wheel(source, build, work, version, platform):
    output = run(["bash", os.path.join(source, "scripts", "python-wheel.sh"), build,
                  os.path.join(work, "dist")], cwd=work)
    wheel = output.strip().splitlines()[-1].split("Wheel: ", 1)[1]
    names = sorted(zipfile.ZipFile(wheel).namelist())
    expected = sorted(["testreport/__init__.py", "testreport/_loader.py",
                       "testreport/_version.py", "testreport/pytest_plugin.py",
                       "testreport/py.typed"] +
                      ["testreport/" + name for name in platform[1]] +
                      ["testreport-%s.dist-info/%s" % (version, name)
                       for name in ("METADATA", "WHEEL", "top_level.txt", "RECORD",
                                    "entry_points.txt")])
    # The version and the platform tag, as pip reads them from the file name.
    if os.path.basename(wheel) != "testreport-%s-py3-none-%s.whl" % (version, platform[0]):
        raise Failed("the wheel is named %s" % os.path.basename(wheel))
    if names != expected:
        raise Failed("the wheel holds %s" % names)
    return wheel


def install(wheel, work):
    venv = os.path.join(work, "venv")
    shutil.rmtree(venv, ignore_errors=True)
    # Debian's pytest and mypy come from the system's site-packages; nothing from the net.
    run([PYTHON, "-m", "venv", "--system-site-packages", venv], cwd=work)
    python = os.path.join(venv, "bin", "python")
    run([python, "-m", "pip", "install", "--no-index", "--no-deps", "--quiet", wheel], cwd=work)
    return venv, python


def main():
    arguments = sys.argv[1:]
    windows = arguments[:1] == ["--windows"]
    source, build, work = (os.path.abspath(path) for path in arguments[windows:][:3])
    os.makedirs(work, exist_ok=True)
    version = project_version(build)
    wheel = build_wheel(source, build, work, version, WINDOWS if windows else LINUX)
    if windows:
        return
    venv, python = install(wheel, work)
    outside = os.path.join(work, "outside")
    os.makedirs(outside, exist_ok=True)
    env = clean_environment()
    where = run([python, "-c", "import testreport; print(testreport.__file__); "
                 "print(testreport._lib._name); print(testreport.__version__)"],
                cwd=outside, env=env).split("\n")
    package = os.path.join(venv, "lib")
    if not (where[0].startswith(package) and where[1].startswith(package)):
        raise Failed("testreport and its library are not the venv's: %s" % where[:2])
    if where[2] != version:
        raise Failed("the version is %r" % where[2])
    run([python, "-m", "unittest", "discover", "-v", "-s",
         os.path.join(source, "bindings", "python", "tests")], cwd=outside, env=env)
    check_plugin.check(python, source, os.path.join(work, "plugin"), env,
                       os.path.join(build, "tools", "testreport-recover", "testreport-recover"))
    check_installed_tree(build, outside, env)


def check_installed_tree(build, outside, env):
    """cmake --install's package (python-wheel.sh installed the tree into its stage): Debian's
    Python imports it with its libraries and finds the pytest plugin by its entry point."""
    packages = os.path.join(build, "python", "wheel-stage", "prefix", "lib", "python3",
                            "dist-packages")
    env = dict(env, PYTHONPATH=packages)
    where = run([PYTHON, "-c", "import testreport; print(testreport._lib._name)"],
                cwd=outside, env=env).strip()
    if os.path.dirname(where) != os.path.join(packages, "testreport"):
        raise Failed("the installed package loaded %s" % where)
    if "--testreport-junit" not in run([PYTHON, "-m", "pytest", "--help"], cwd=outside,
                                       env=env, quiet=True):
        raise Failed("pytest does not know the installed plugin")


if __name__ == "__main__":
    try:
        main()
    except Failed as failure:
        print("python wheel: FAILED: %s" % failure)
        sys.exit(1)
    print("python wheel: all checks passed")
