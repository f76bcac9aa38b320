#!/usr/bin/env bash
# run.sh -- the whole comparison of libzorle with its peers in one command:
#
#   bash bench/run.sh [--parts compare,reorder,long] [--runs N] [--only REGEX] [--threshold T]
#                     [--reorder-parts ways,methods,spread,swaps,c6288]
#   bash bench/run.sh --check [check.py options, e.g. --timeout 20]
#
#   compare  bench/compare.py: every workload with libzorle, BuDDy, CUDD and
#            Sylvan (one worker, and every core)
#   reorder  bench/reorder.py: the ISCAS-85 circuits in the INPUT order, the
#            static orders and with automatic sifting, libzorle beside BuDDy
#            and CUDD (--threshold: libzorle's, 4004 unless given), then
#            every reordering method beside CUDD's, the spread over
#            thresholds, swaps beside CUDD's swap steps and c6288 with
#            every method (--reorder-parts: some of these, all by default)
#   long     the test suite's long run with 20 million operations (about a
#            minute and a half; ZORLE_LONG_RUN=N sets the count)
#
# All three by default.  --runs and --only go to both scripts (their own
# defaults: 5 and 3 runs).  Installs BuDDy (libbdd-dev), gnuplot and the
# autotools that CUDD's build needs with apt-get when they are missing and it
# can; builds CUDD and Sylvan from their archives (bench/peers.sh; the folder
# of the archives is ZORLE_PEERS, ../shared/peers by default) into
# build-bench/peers/; without a package or its archive the rest runs without
# it.  Builds the drivers in build-bench/ (Release); the scripts write
# bench/results/.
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

parts=compare,reorder,long
common=()
reorder_only=()
while [ $# -gt 0 ]; do
    case $1 in
    --parts) parts=${2:?--parts needs a list}; shift 2 ;;
    --runs | --only | --results) common+=("$1" "${2:?$1 needs a value}"); shift 2 ;;
    --threshold) reorder_only+=("$1" "${2:?--threshold needs a value}"); shift 2 ;;
    --reorder-parts) reorder_only+=(--parts "${2:?--reorder-parts needs a list}"); shift 2 ;;
    *) echo "usage: bash bench/run.sh [--parts compare,reorder,long] [--runs N] [--only REGEX] [--threshold T]" \
            "[--reorder-parts LIST]" >&2
       exit 2 ;;
    esac
done
part() { [[ ",$parts," == *",$1,"* ]]; }

missing=()
[ -f /usr/include/bdd.h ] || missing+=(libbdd-dev)
command -v gnuplot >/dev/null 2>&1 || missing+=(gnuplot-nox)
command -v autoreconf >/dev/null 2>&1 || missing+=(autoconf)
command -v automake >/dev/null 2>&1 || missing+=(automake)
command -v libtoolize >/dev/null 2>&1 || missing+=(libtool)
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
    echo "== installing ${missing[*]}"
    if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"; }; then
        echo "== could not install ${missing[*]}: going on without them"
    fi
fi

echo "== building the peers in build-bench/peers/"
peer_flags=()
while read -r peer root; do
    case $peer in
    cudd) peer_flags+=("-DZORLE_BENCH_CUDD_ROOT=$root") ;;
    cudd-count) peer_flags+=("-DZORLE_BENCH_CUDD_COUNT_ROOT=$root") ;;
    sylvan) peer_flags+=("-DZORLE_BENCH_SYLVAN_ROOT=$root") ;;
    esac
done < <(bash bench/peers.sh build-bench)

echo "== building the benchmark drivers in build-bench/"
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DZORLE_BUILD_BENCH=ON \
    -DZORLE_BUILD_TESTS=OFF -DZORLE_BUILD_EXAMPLES=OFF \
    -DZORLE_BENCH_CUDD_ROOT= -DZORLE_BENCH_CUDD_COUNT_ROOT= -DZORLE_BENCH_SYLVAN_ROOT= "${peer_flags[@]}" >/dev/null
cmake --build build-bench -j "$(nproc)" >/dev/null

if part compare; then
    echo "== comparing"
    python3 bench/compare.py --build build-bench "${common[@]}"
fi
if part reorder; then
    echo "== circuits in four ways"
    python3 bench/reorder.py --build build-bench "${common[@]}" "${reorder_only[@]}"
fi

# The test suite's long run, twenty times as long: collection keeps the
# node count and the blocks bounded, the fortified functions keep their
# truth tables.  ZORLE_LONG_RUN=0 skips it.
operations=${ZORLE_LONG_RUN:-20000000}
if part long && [ "$operations" -gt 0 ]; then
    echo "== long run, $operations operations"
    build-bench/bench/zorle-long-run-bench "$operations"
fi
