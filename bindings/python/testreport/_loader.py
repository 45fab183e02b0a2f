"""Finds and loads the native test report library for the binding.

The order: the file that TESTREPORT_LIBRARY names (an override, for a library of one's
own build), then the library installed beside this package (what the wheel carries), then
the library's platform name on the loader's search path.
"""

import ctypes
import ctypes.util
import os
import re
import sys
from typing import List, Optional

#: The major version of the C interface that this binding is written for.
VERSION_MAJOR = 1

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))


def _platform_name() -> str:
    """The library's file name as the loader knows it on this platform."""
    if sys.platform == "win32":
        return "testreport.dll"
    if sys.platform == "darwin":
        return "libtestreport.dylib"
    return "libtestreport.so.%d" % VERSION_MAJOR


def _beside_package() -> Optional[str]:
    """The library in this package's own folder, if it is there."""
    path = os.path.join(_PACKAGE_DIR, _platform_name())
    return path if os.path.isfile(path) else None


def _dependencies_beside_package() -> List[str]:
    """The other libraries of the package's folder that the main one links against."""
    if sys.platform == "win32":
        return []
    pattern = re.compile(r"^lib(?!testreport\.)\w+\.so\.\d+$")
    return sorted(os.path.join(_PACKAGE_DIR, name) for name in os.listdir(_PACKAGE_DIR)
                  if pattern.match(name))


def load_library() -> ctypes.CDLL:
    """Loads the native library (see the module's text for where it is looked for)."""
    override = os.environ.get("TESTREPORT_LIBRARY")
    if override:
        return ctypes.CDLL(override)
    beside = _beside_package()
    if beside is not None:
        if sys.platform == "win32":
            # The library's own dependencies (baseutil, the C++ runtime) are beside it.
            os.add_dll_directory(_PACKAGE_DIR)
        else:
            # The libraries carry an $ORIGIN run path; loading the dependencies first by
            # their full paths makes the package work even where that path was stripped.
            for dependency in _dependencies_beside_package():
                ctypes.CDLL(dependency, mode=ctypes.RTLD_GLOBAL)
        return ctypes.CDLL(beside)
    found = None if sys.platform == "win32" else ctypes.util.find_library("testreport")
    return ctypes.CDLL(found or _platform_name())
