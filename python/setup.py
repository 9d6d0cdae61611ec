"""Builds the extension gclkgamma._gclkgamma with CMake (python/CMakeLists.txt),
from the project's sources one directory up, and installs it with the package.

    /usr/bin/python3 -m venv --system-site-packages VENV
    VENV/bin/pip install --no-build-isolation --no-index ./python

Environment: GCLKGAMMA_SOURCE_DIR (the project root, if not ..),
GCLKGAMMA_WERROR=ON (warnings as errors), CMAKE_BUILD_PARALLEL_LEVEL (jobs,
default 8), GCLKGAMMA_CMAKE_ARGS (more arguments for the configure step).
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("GCLKGAMMA_SOURCE_DIR", HERE.parent)).resolve()


def library_version() -> str:
    """The version, kept in one place: the C header."""
    header = (SOURCE_DIR / "include" / "gclkgamma.h").read_text()
    match = re.search(r'#define GCLKGAMMA_VERSION_STRING "([^"]+)"', header)
    if not match:
        raise RuntimeError(f"no GCLKGAMMA_VERSION_STRING in {SOURCE_DIR}/include/gclkgamma.h")
    return match.group(1)


class CMakeExtension(Extension):
    def __init__(self, name: str):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext: Extension) -> None:
        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        build_dir = Path(self.build_temp).resolve() / "cmake"
        output_dir = build_dir / "module"
        configure = [
            "cmake", "-S", str(HERE), "-B", str(build_dir),
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DGCLKGAMMA_SOURCE_DIR={SOURCE_DIR}",
            f"-DCMAKE_LIBRARY_OUTPUT_DIRECTORY={output_dir}",
            f"-DCMAKE_BUILD_TYPE={'Debug' if self.debug else 'Release'}",
            f"-DGCLKGAMMA_WERROR={os.environ.get('GCLKGAMMA_WERROR', 'OFF')}",
        ]
        configure += shlex.split(os.environ.get("GCLKGAMMA_CMAKE_ARGS", ""))
        # A cache keeps every setting of an earlier configure that this one does
        # not repeat (sanitizer flags, say): start afresh when the arguments or
        # the compiler environment changed.
        key = json.dumps([configure] + [os.environ.get(v) for v in ("CC", "CXX", "CFLAGS",
                                                                    "CXXFLAGS", "LDFLAGS")])
        key_file = build_dir / "gclkgamma-configure.json"
        if not key_file.exists() or key_file.read_text() != key:
            shutil.rmtree(build_dir, ignore_errors=True)
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
        subprocess.run(configure, check=True)
        key_file.write_text(key)
        subprocess.run(["cmake", "--build", str(build_dir), "--target", "_gclkgamma", "-j", jobs],
                       check=True)

        suffix = self.get_ext_filename("_gclkgamma")[len("_gclkgamma"):]
        built = [p for p in output_dir.glob("_gclkgamma*") if p.name.endswith(suffix)]
        if len(built) != 1:
            raise RuntimeError(f"expected one _gclkgamma*{suffix} in {output_dir}, found "
                               f"{[p.name for p in output_dir.glob('*')]}")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built[0], target)


setup(
    version=library_version(),
    ext_modules=[CMakeExtension("gclkgamma._gclkgamma")],
    cmdclass={"build_ext": CMakeBuild},
    zip_safe=False,
)
