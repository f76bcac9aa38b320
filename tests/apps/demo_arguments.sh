#!/usr/bin/env bash
# demo_arguments.sh DEMO -- the demonstration's command line: each bad one
# ends with status 2, its complaint on standard error and nothing on
# standard output; a good one with every option runs.
set -u
demo=$1
failures=0

# refused ARGS... -- COMPLAINT
refused() {
    local args=() complaint out err status
    while [ "$1" != "--" ]; do args+=("$1"); shift; done
    complaint=$2
    out=$(mktemp) err=$(mktemp)
    "$demo" "${args[@]}" >"$out" 2>"$err"
    status=$?
    if [ "$status" -ne 2 ] || [ -s "$out" ] || ! grep -qF -- "$complaint" "$err"; then
        echo "FAIL: ${args[*]}: status $status, expected 2 and \"$complaint\""
        echo "  stdout: $(head -c 300 "$out")"
        echo "  stderr: $(head -c 300 "$err")"
        failures=$((failures + 1))
    fi
    rm -f "$out" "$err"
}

refused --queens 4x -- '--queens takes a whole number from 1 to 16, not "4x"'
refused --queens 17 -- '--queens takes a whole number from 1 to 16, not "17"'
refused --queens '' -- '--queens takes a whole number from 1 to 16, not ""'
refused --block-size 99999999999 -- '--block-size takes a whole number from 2 to 2147483647, not "99999999999"'
refused --block-size 2147483648 -- '--block-size takes a whole number from 2 to 2147483647, not "2147483648"'
refused --block-size 1 -- '--block-size takes a whole number from 2 to 2147483647, not "1"'
refused --cache-size -5 -- '--cache-size takes a whole number from 1 to 2147483647, not "-5"'
refused --cache-size +5 -- '--cache-size takes a whole number from 1 to 2147483647, not "+5"'
refused --cache-size ' 5' -- '--cache-size takes a whole number from 1 to 2147483647, not " 5"'
refused --cache-size 0x10 -- '--cache-size takes a whole number from 1 to 2147483647, not "0x10"'
refused a.bench b.bench -- 'one circuit file at most: "b.bench" follows "a.bench"'
refused --queens 4 c.bench -- 'a circuit file and --queens exclude each other'
refused --queens 4 --queens 5 -- '--queens is given twice'
refused --block-size -- '--block-size needs a value'
refused --size 5 -- 'unknown option "--size"'
refused --order bfs -- '--order takes input, dfs or weight, not "bfs"'
refused --reorder always -- '--reorder takes none, sift, sift-converge, symmetric, symmetric-converge, group, group-converge, window2, window3, window4, window2-converge, window3-converge, window4-converge, exact, block, block-converge, not "always"'
refused --order dfs --order dfs -- '--order is given twice'
refused --reorder -- '--reorder needs a value'
refused --queens 4 --order dfs -- '--order is for circuits, not --queens'
refused --memory 0 -- '--memory takes a whole number from 1 to 2147483647, not "0"'

out=$("$demo" --queens 6 --block-size 1009 --cache-size 65521 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^solutions: 4$' <<<"$out"; then
    echo "FAIL: --queens 6 --block-size 1009 --cache-size 65521: status $status"
    echo "$out" | head -20
    failures=$((failures + 1))
fi

# Within a memory limit the tables stop growing: a problem whose live nodes
# fit runs (collecting more often), one whose live nodes do not ends with
# the package's out-of-memory message and status 1.
out=$("$demo" --queens 9 --memory 24 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q '^solutions: 352$' <<<"$out"; then
    echo "FAIL: --queens 9 --memory 24: status $status"
    echo "$out" | head -20
    failures=$((failures + 1))
fi
err=$("$demo" --queens 10 --memory 3 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ] || ! grep -q 'Out of memory error!' <<<"$err" || ! grep -q '^Currently, there exist [0-9]* nodes.$' <<<"$err"; then
    echo "FAIL: --queens 10 --memory 3: status $status, expected 1 and the out-of-memory message"
    echo "$err" | head -5
    failures=$((failures + 1))
fi

# --help and -h: the usage line on standard output, status 0, nothing run.
for flag in --help -h; do
    out=$("$demo" --queens 8 "$flag" 2>/dev/null)
    status=$?
    if [ "$status" -ne 0 ] || ! grep -q '^usage: .* \[--workers N\]$' <<<"$out" || grep -q solutions <<<"$out"; then
        echo "FAIL: $flag: status $status"
        echo "$out" | head -5
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] && echo "all command lines behave" || exit 1
