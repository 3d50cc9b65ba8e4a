"""Builds the extension module korvane._core with the repository's CMake
build (target korvane_python), so that the Python package runs the same
compiled core as the programs."""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # KORVANE_BUILD_DIR: where CMake builds the extension (kept between
        # installs, so that a second install rebuilds only what changed).
        build = pathlib.Path(os.environ.get("KORVANE_BUILD_DIR", ROOT / "build" / "python-build"))
        build.mkdir(parents=True, exist_ok=True)
        jobs = str(os.cpu_count() or 2)
        subprocess.check_call([
            "cmake", "-S", str(ROOT), "-B", str(build), "-DCMAKE_BUILD_TYPE=Release",
            "-DKORVANE_BUILD_PYTHON=ON", "-DBUILD_TESTING=OFF",
            f"-DPython_EXECUTABLE={sys.executable}",
            f"-DPYTHON_EXECUTABLE={sys.executable}"])
        subprocess.check_call(["cmake", "--build", str(build), "--target", "korvane_python",
                               "-j", jobs])
        built = next((build / "python").glob("_core*.so"))
        target = pathlib.Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built, target)


setup(ext_modules=[CMakeExtension("korvane._core")], cmdclass={"build_ext": CMakeBuild})
