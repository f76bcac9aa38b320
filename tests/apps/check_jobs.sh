#!/bin/bash
# check_jobs.sh ZORLE-CHECK PARALLEL-SCRIPT -- many models at once:
# zorle-check --jobs over a folder and files (answers per model, the
# summary's lines, a refused model, a time limit), and the cluster recipe,
# examples/check_parallel.sh, on this machine through GNU parallel, whose
# summary must agree (skipped with status 77 when GNU parallel is missing,
# after the rest has passed).
set -u
tool=$1
script=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

mkdir -p "$dir/models/deeper"
# unsafe at step 3, safe, a 40-bit counter that no limit of a second ends.
printf 'aag 6 0 2 0 4 1\n2 3\n4 10\n6\n6 2 4\n8 3 5\n10 7 9\n12 2 3\n' >"$dir/models/unsafe.aag"
printf 'aag 6 0 2 0 4 1\n2 3\n4 10\n12\n6 2 4\n8 3 5\n10 7 9\n12 2 3\n' >"$dir/models/deeper/safe.aag"
awk -v n=40 'BEGIN {
    v = n; carry = 1; ands = ""; na = 0; nexts = ""
    for (i = 1; i <= n; i++) {
        l = 2 * i
        if (carry == 1) { nx = l + 1 } else {
            a = 2 * (++v); ands = ands a " " l " " carry "\n"
            b = 2 * (++v); ands = ands b " " (l + 1) " " (carry + 1) "\n"
            x = 2 * (++v); ands = ands x " " (a + 1) " " (b + 1) "\n"
            na += 3; nx = x
        }
        nexts = nexts l " " nx "\n"
        if (carry == 1) { carry = l } else { c = 2 * (++v); ands = ands c " " carry " " l "\n"; na++; carry = c }
    }
    printf "aag %d 0 %d 0 %d 1\n%s%d\n%s", v, n, na, nexts, carry, ands
}' >"$dir/models/count40.aag"
printf '.model m\n.inputs a\n.outputs y\n.gate and2 A=a B=a Y=y\n.end\n' >"$dir/models/mapped.blif"
printf 'not a model\n' >"$dir/models/notes.txt"
printf '.model m\n.inputs a b\n.outputs y\n.names a b y\n11 1\n.end\n' >"$dir/single.blif"

"$tool" --timeout 1 --jobs 3 --out "$dir/out" "$dir/models" "$dir/single.blif" >"$dir/stdout" 2>"$dir/stderr"
rc=$?
[ "$rc" = 0 ] || fail "--jobs: status $rc ($(cat "$dir/stderr"))"
# The summary: a header, then one line per model in the order they end.
[ "$(head -n 1 "$dir/stdout")" = "model,answer,engine,seconds,memory_mb" ] || fail "no header: [$(head -n 1 "$dir/stdout")]"
cmp -s "$dir/stdout" "$dir/out/summary.csv" || fail "summary.csv differs from standard output"
[ "$(wc -l <"$dir/stdout")" = 6 ] || fail "not five models: [$(cat "$dir/stdout")]"
row() { grep -F "$dir/$1," "$dir/stdout"; }
answer() { row "$1" | cut -d, -f2; }
[ "$(answer models/unsafe.aag)" = unsafe ] || fail "unsafe.aag: [$(row models/unsafe.aag)]"
[ "$(answer models/deeper/safe.aag)" = safe ] || fail "safe.aag in a subfolder: [$(row models/deeper/safe.aag)]"
[ "$(answer models/count40.aag)" = unknown ] || fail "count40.aag: [$(row models/count40.aag)]"
[ "$(answer models/mapped.blif)" = error ] || fail "mapped.blif: [$(row models/mapped.blif)]"
[ "$(answer single.blif)" = unsafe ] || fail "single.blif: [$(row single.blif)]"
grep -q notes.txt "$dir/stdout" && fail "a file that is no model was run"
[[ "$(row models/deeper/safe.aag)" =~ ,safe,(bdd|sweep),[0-9.]+,[0-9.]+$ ]] || fail "safe.aag's line: [$(row models/deeper/safe.aag)]"
# The answers per model, in the competitions' form.
name=$(echo "$dir/models/unsafe.aag" | tr / _)
[ "$(head -n 1 "$dir/out/$name.out")" = 1 ] || fail "the answers of unsafe.aag: [$(cat "$dir/out/$name.out")]"
name=$(echo "$dir/models/mapped.blif" | tr / _)
grep -q 'mapped.blif:4: .gate belongs to a mapped netlist' "$dir/out/$name.err" || fail "mapped.blif's message: [$(cat "$dir/out/$name.err")]"
# The time limit held: the counter's run ended near its second.
seconds=$(row models/count40.aag | cut -d, -f4)
awk -v s="$seconds" 'BEGIN { exit !(s < 5) }' || fail "count40.aag ran $seconds s under a 1 s limit"

"$tool" --out "$dir/x" "$dir/single.blif" >/dev/null 2>"$dir/err" && fail "--out without --jobs ran"
grep -q -- "--out goes with --jobs" "$dir/err" || fail "--out alone: [$(cat "$dir/err")]"
"$tool" --jobs 2 "$dir/none.aag" >/dev/null 2>"$dir/err" && fail "a missing model ran"
grep -q "none.aag" "$dir/err" || fail "a missing model: [$(cat "$dir/err")]"

if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
if ! command -v parallel >/dev/null 2>&1 || ! parallel --version 2>/dev/null | grep -q GNU; then
    echo "GNU parallel is missing: the cluster recipe goes untested"
    exit 77
fi
bash "$script" -S : -j 2 -o "$dir/par" -p "$tool" "$dir/models/unsafe.aag" "$dir/models/deeper/safe.aag" \
    "$dir/single.blif" -- --timeout 5 >"$dir/par.csv" 2>"$dir/par.err" || fail "check_parallel.sh: $(cat "$dir/par.err")"
cmp -s "$dir/par.csv" "$dir/par/summary.csv" || fail "check_parallel.sh: summary.csv differs from its output"
got=$(cut -d, -f1,2 "$dir/par.csv" | paste -sd ' ')
want="model,answer $dir/models/unsafe.aag,unsafe $dir/models/deeper/safe.aag,safe $dir/single.blif,unsafe"
[ "$got" = "$want" ] || fail "check_parallel.sh's summary: [$got], not [$want]"
[ -s "$dir/par/1/$(echo "$dir/models/unsafe.aag" | tr / _).out" ] || fail "check_parallel.sh kept no answers"
if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "zorle-check --jobs and the cluster recipe: all passed"
