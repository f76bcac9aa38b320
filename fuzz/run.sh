#!/usr/bin/env bash
# fuzz/run.sh [SECONDS [READER_SECONDS]] -- builds the fuzz targets with
# clang, AddressSanitizer, UndefinedBehaviorSanitizer and libFuzzer in
# build-fuzz/ (the fuzz preset), then fuzzes, all at once, from the
# committed corpora: the programs of package calls for SECONDS (default
# 120), and each of the companion library's readers, the saved-function
# loader, the .bench reader, the AIGER reader and writer and the BLIF
# reader and writer, for
# READER_SECONDS (default 60).  New
# inputs go to build-fuzz/corpus-TARGET/, findings to
# build-fuzz/findings-TARGET/.  Exits non-zero on any finding: a check
# failing, a sanitizer report, a leak, a crash, a time-out, or an allocation
# larger than a reader's input could justify (-malloc_limit_mb).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
reader_seconds=${2:-60}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

# target, seconds, committed corpus, libFuzzer options
run_target() {
    local target=$1 time=$2 corpus=$3
    shift 3
    mkdir -p "build-fuzz/corpus-$target" "build-fuzz/findings-$target"
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "build-fuzz/zorle-$target" -max_total_time="$time" -print_final_stats=1 "$@" \
        -artifact_prefix="build-fuzz/findings-$target/" "build-fuzz/corpus-$target" "$corpus" \
        >"build-fuzz/$target.log" 2>&1
}

run_target fuzz "$seconds" fuzz/corpus -max_len=4096 -timeout=30 -rss_limit_mb=4096 &
program=$!
run_target fuzz-load "$reader_seconds" fuzz/corpus-load -max_len=4096 -timeout=30 -rss_limit_mb=1024 \
    -malloc_limit_mb=128 &
load=$!
run_target fuzz-bench "$reader_seconds" fuzz/corpus-bench -max_len=4096 -timeout=30 -rss_limit_mb=1024 \
    -malloc_limit_mb=128 &
bench=$!
run_target fuzz-aiger "$reader_seconds" fuzz/aiger/corpus -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
    -malloc_limit_mb=64 &
aiger=$!
run_target fuzz-blif "$reader_seconds" fuzz/blif/corpus -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
    -malloc_limit_mb=64 &
blif=$!

# libFuzzer's progress goes to build-fuzz/TARGET.log; its last lines are shown.
failed=0
for entry in "fuzz:$program" "fuzz-load:$load" "fuzz-bench:$bench" "fuzz-aiger:$aiger" "fuzz-blif:$blif"; do
    target=${entry%%:*}
    status=0
    wait "${entry##*:}" || status=$?
    echo "== zorle-$target"
    grep -E '^(Done|stat::|#[0-9]+[[:space:]]+(INITED|DONE))' "build-fuzz/$target.log" || true
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "build-fuzz/findings-$target")" ]; then
        tail -n 80 "build-fuzz/$target.log"
        echo "zorle-$target found a fault (status $status); inputs in build-fuzz/findings-$target/:"
        ls -l "build-fuzz/findings-$target/"
        regressions="fuzz/regressions${target#fuzz}/"
        [ "$target" = fuzz-aiger ] && regressions=fuzz/aiger/regressions/
        [ "$target" = fuzz-blif ] && regressions=fuzz/blif/regressions/
        echo "replay one with build-fuzz/zorle-$target FILE; once fixed, add it to $regressions"
        failed=1
    fi
done
[ "$failed" -eq 0 ] || exit 1
echo "fuzzing: no finding in $seconds s (programs) and $reader_seconds s (each reader)"
