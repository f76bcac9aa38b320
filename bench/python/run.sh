#!/usr/bin/env bash
# run.sh -- the Python package against the C++ interface in one command:
#
#   bash bench/python/run.sh [compare.py options, e.g. --n 11 --runs 3]
#
# Builds the Python package and zorle-bench-python-cxx in build-bench-python/
# (Release) and runs bench/python/compare.py with the interpreter that the
# package was built for (Debian's /usr/bin/python3 where it exists).
set -euo pipefail
cd "$(dirname "$0")/../.."
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3
echo "== building in build-bench-python/"
cmake -S . -B build-bench-python -DCMAKE_BUILD_TYPE=Release -DZORLE_BUILD_PYTHON=ON \
    -DPython3_EXECUTABLE="$(command -v $python)" -DZORLE_BUILD_TESTS=OFF -DZORLE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-bench-python -j "${JOBS:-$(nproc)}" --target zorle_python zorle-bench-python-cxx >/dev/null
PYTHONPATH=build-bench-python/python "$python" bench/python/compare.py \
    --cxx build-bench-python/bench/python/zorle-bench-python-cxx "$@"
