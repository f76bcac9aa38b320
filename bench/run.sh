#!/usr/bin/env bash
# run.sh -- the whole comparison of libzorle with BuDDy in one command:
#
#   bash bench/run.sh [compare.py options, e.g. --runs 5 --only queens]
#
# Installs BuDDy (libbdd-dev) and gnuplot with apt-get when they are missing
# and it can; without them libzorle runs alone and no plot is drawn.  Builds
# the drivers in build-bench/ (Release) and runs bench/compare.py, which
# writes bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
[ -f /usr/include/bdd.h ] || missing+=(libbdd-dev)
command -v gnuplot >/dev/null 2>&1 || missing+=(gnuplot-nox)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
    echo "== installing ${missing[*]}"
    if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; }; then
        echo "== could not install ${missing[*]}: going on without them"
    fi
fi

echo "== building the benchmark drivers in build-bench/"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORLE_BUILD_BENCH=ON \
    -DZORLE_BUILD_TESTS=OFF -DZORLE_BUILD_EXAMPLES=OFF >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null

echo "== comparing"
exec python3 bench/compare.py --build build-bench "$@"
