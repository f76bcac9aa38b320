#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] -- builds the fuzz target with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer in build-fuzz/, then fuzzes for
# SECONDS (default 120) from the committed corpus.  New inputs go to
# build-fuzz/corpus/, findings to build-fuzz/findings/.  Exits non-zero on
# any finding: a check of the program failing, a sanitizer report, a leak,
# a crash or a time-out.  Then the AIGER reader's target for a quarter of
# SECONDS (at least 10), from fuzz/aiger/corpus/, with no allocation above
# 64 MiB (build-fuzz/corpus-aiger/, build-fuzz/findings-aiger/).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}

cmake -S fuzz -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc)"
mkdir -p build-fuzz/corpus build-fuzz/findings

# libFuzzer's progress goes to build-fuzz/fuzz.log; its last lines are shown.
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/zorle-fuzz -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix=build-fuzz/findings/ build-fuzz/corpus fuzz/corpus \
    >build-fuzz/fuzz.log 2>&1 || status=$?
grep -E '^(Done|stat::|#[0-9]+[[:space:]]+(INITED|DONE))' build-fuzz/fuzz.log || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A build-fuzz/findings)" ]; then
    tail -n 80 build-fuzz/fuzz.log
    echo "fuzzing found a fault (status $status); inputs in build-fuzz/findings/:"
    ls -l build-fuzz/findings/
    echo "replay one with build-fuzz/zorle-fuzz FILE; once fixed, add it to fuzz/regressions/"
    exit 1
fi
echo "fuzzing: no finding in $seconds s"

aiger_seconds=$((seconds / 4 > 10 ? seconds / 4 : 10))
mkdir -p build-fuzz/corpus-aiger build-fuzz/findings-aiger
status=0
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/zorle-fuzz-aiger -max_total_time="$aiger_seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
    -malloc_limit_mb=64 -print_final_stats=1 -artifact_prefix=build-fuzz/findings-aiger/ \
    build-fuzz/corpus-aiger fuzz/aiger/corpus >build-fuzz/fuzz-aiger.log 2>&1 || status=$?
grep -E '^(Done|stat::|#[0-9]+[[:space:]]+(INITED|DONE))' build-fuzz/fuzz-aiger.log || true
if [ "$status" -ne 0 ] || [ -n "$(ls -A build-fuzz/findings-aiger)" ]; then
    tail -n 80 build-fuzz/fuzz-aiger.log
    echo "AIGER fuzzing found a fault (status $status); inputs in build-fuzz/findings-aiger/:"
    ls -l build-fuzz/findings-aiger/
    echo "replay one with build-fuzz/zorle-fuzz-aiger FILE; once fixed, add it to fuzz/aiger/regressions/"
    exit 1
fi
echo "AIGER fuzzing: no finding in $aiger_seconds s"
