#!/usr/bin/env bash
# run.sh -- the whole comparison of libzorle with BuDDy in one command:
#
#   bash bench/run.sh [compare.py options, e.g. --runs 5 --only queens]
#   bash bench/run.sh --check [check.py options, e.g. --timeout 20]
#
# then the test suite's long run with 20 million operations (about a minute
# and a half; ZORLE_LONG_RUN=N sets the count, 0 skips it).
# Installs BuDDy (libbdd-dev) and gnuplot with apt-get when they are missing
# and it can; without them libzorle runs alone and no plot is drawn.  Builds
# the drivers in build-bench/ (Release) and runs bench/compare.py, which
# writes bench/results/.
set -euo pipefail
cd "$(dirname "$0")/.."

# bash bench/run.sh --check [check.py options]: the model-checking
# benchmark instead, zorle-check beside ABC (Debian: berkeley-abc).
if [ "${1:-}" = "--check" ]; then
    shift
    if ! command -v berkeley-abc >/dev/null 2>&1 && ! command -v abc >/dev/null 2>&1; then
        sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
        echo "== installing berkeley-abc"
        { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq berkeley-abc; } ||
            echo "== could not install berkeley-abc: zorle-check runs alone"
    fi
    echo "== building zorle-check and the models' generator in build-bench/"
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORLE_BUILD_BENCH=ON \
        -DZORLE_BUILD_TESTS=OFF -DZORLE_BUILD_EXAMPLES=ON >/dev/null
    cmake --build build-bench -j "$(nproc)" >/dev/null
    echo "== checking"
    exec python3 bench/check.py --build build-bench "$@"
fi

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
python3 bench/compare.py --build build-bench "$@"

# The test suite's long run, twenty times as long: collection keeps the
# node count and the blocks bounded, the fortified functions keep their
# truth tables.  ZORLE_LONG_RUN=0 skips it.
operations=${ZORLE_LONG_RUN:-20000000}
if [ "$operations" -gt 0 ]; then
    echo "== long run, $operations operations"
    build-bench/bench/zorle-long-run-bench "$operations"
fi
