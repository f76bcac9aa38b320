#!/usr/bin/env bash
# check_parallel.sh -- zorle-check on many models over GNU parallel: each
# model a job of `zorle-check --jobs 1`, spread over parallel's ssh logins
# (-S; ':' is this machine), the same summary as zorle-check --jobs
# gathered from the jobs' standard output.
#
#   check_parallel.sh [-S LOGINS] [-j JOBS] [-o DIR] [-p ZORLE-CHECK] MODEL... [-- OPTION...]
#
#   -S LOGINS   parallel's --sshlogin list, e.g. ':' (the default) or
#               '8/node1,8/node2'; the models and DIR must be at the same
#               paths on every host (a shared file system)
#   -j JOBS     jobs at once per host (default 1)
#   -o DIR      the folder of the answers and of summary.csv
#               (default zorle-check-results)
#   -p PROGRAM  zorle-check's path on the hosts (default zorle-check)
#   OPTION...   zorle-check's options for every model (--timeout 60, ...)
#
# DIR/N/ holds the answers of the N-th model (NAME.out, NAME.err);
# DIR/summary.csv and standard output have one line per model, in the
# models' order: model, answer, engine, seconds, memory_mb.
set -euo pipefail
logins=: jobs=1 out=zorle-check-results program=zorle-check
while getopts "S:j:o:p:" flag; do
    case $flag in
    S) logins=$OPTARG ;;
    j) jobs=$OPTARG ;;
    o) out=$OPTARG ;;
    p) program=$OPTARG ;;
    *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
models=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    models+=("$1")
    shift
done
[ $# -gt 0 ] && shift
options=("$@")
[ ${#models[@]} -gt 0 ] || { echo "check_parallel.sh: no model named" >&2; exit 2; }
command -v parallel >/dev/null 2>&1 || { echo "check_parallel.sh: GNU parallel is missing (Debian: parallel)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Each job prints the summary's header and its model's line.
printf '%s\n' "${models[@]}" |
    parallel -q -S "$logins" -j "$jobs" --keep-order --halt never \
        "$program" --jobs 1 --out "$out/{#}" "${options[@]}" {} >"$out/jobs.csv"
{
    echo "model,answer,engine,seconds,memory_mb"
    grep -v '^model,answer,' "$out/jobs.csv" || true
} >"$out/summary.csv"
rm -f "$out/jobs.csv"
cat "$out/summary.csv"
