"""pip install . -- the Python package zorle, built with CMake.

    /usr/bin/python3 -m venv --system-site-packages ~/zorle-env
    ~/zorle-env/bin/pip install --no-build-isolation --no-index .

setuptools has CMake build the libraries and the extension module (no
tests, no examples, no programs) in build-pip/ and installs what the build
lays out in python/zorle: the module, the package's Python files and
libzorle, libzorle_tools and libzorle_check beside the module, which finds them through $ORIGIN.  It
needs CMake, a C++20 compiler, GMP and pybind11 (Debian: cmake, g++,
libgmp-dev, libcadical-dev, pybind11-dev or python3-pybind11).
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    text = (ROOT / 'CMakeLists.txt').read_text()
    return re.search(r'project\(zorle\s+VERSION\s+(\S+)', text).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / 'cmake'
        configure = ['cmake', '-S', str(ROOT), '-B', str(build), '-DCMAKE_BUILD_TYPE=Release',
                     '-DZORLE_BUILD_PYTHON=ON', '-DZORLE_BUILD_TESTS=OFF', '-DZORLE_BUILD_EXAMPLES=OFF',
                     '-DZORLE_BUILD_APPS=OFF',
                     f'-DPython3_EXECUTABLE={sys.executable}']
        try:
            import pybind11
            configure.append(f'-Dpybind11_DIR={pybind11.get_cmake_dir()}')
        except ImportError:
            pass  # CMake looks for pybind11-dev's files itself
        subprocess.run(configure, check=True)
        jobs = os.environ.get('CMAKE_BUILD_PARALLEL_LEVEL') or str(os.cpu_count() or 1)
        subprocess.run(['cmake', '--build', str(build), '--target', 'zorle_python', '-j', jobs], check=True)
        target = Path(self.get_ext_fullpath(ext.name)).parent
        target.mkdir(parents=True, exist_ok=True)
        for built in (build / 'python' / 'zorle').iterdir():
            if built.suffix != '.py':
                shutil.copy2(built, target / built.name)


setup(
    name='zorle',
    version=version(),
    description='Binary decision diagrams with complement edges (libzorle)',
    python_requires='>=3.8',
    packages=['zorle'],
    package_dir={'': 'python'},
    ext_modules=[Extension('zorle._zorle', sources=[])],
    cmdclass={'build_ext': CMakeBuild},
    options={'build': {'build_base': 'build-pip'}},
    zip_safe=False,
)
