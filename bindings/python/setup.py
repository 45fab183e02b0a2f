"""The wheel's tag: the package holds native libraries, so the wheel is for one platform
(any Python 3, no Python ABI: the binding uses ctypes only). The platform is the build
machine's, or win_amd64 when the package carries the Windows DLLs of the MinGW build."""

import glob
import os
import sysconfig
from typing import Tuple

from setuptools import Distribution, setup
from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))


class NativeDistribution(Distribution):  # type: ignore[misc]
    """A distribution with native files: its wheel installs into platlib."""

    def has_ext_modules(self) -> bool:
        return True


class PlatformWheel(bdist_wheel):  # type: ignore[misc]
    """bdist_wheel for a package of ctypes code and native libraries."""

    def finalize_options(self) -> None:
        if self.plat_name is None and glob.glob(os.path.join(HERE, "testreport", "*.dll")):
            self.plat_name = "win_amd64"
        super().finalize_options()

    def get_tag(self) -> Tuple[str, str, str]:
        platform = self.plat_name or sysconfig.get_platform()
        return ("py3", "none", platform.replace("-", "_").replace(".", "_"))


setup(distclass=NativeDistribution, cmdclass={"bdist_wheel": PlatformWheel})
