#!/bin/bash
# check_cli.sh ZORLE-CHECK CIRCUITS -- zorle-check's command line: the
# answers on standard output in the competitions' form, the exit status,
# progress on standard error and --quiet, --equiv with names and
# positions, and the refusals of a bad command line or file.
set -u
tool=$1
circuits=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect NAME STATUS STDOUT ARGS...: the status and the whole standard output.
expect() {
    local name=$1 status=$2 want=$3
    shift 3
    local got
    got=$("$tool" "$@" 2>"$dir/err")
    local rc=$?
    [ "$rc" = "$status" ] || fail "$name: status $rc, not $status ($(head -c 300 "$dir/err"))"
    [ "$got" = "$want" ] || fail "$name: printed [$got], not [$want]"
}

# matches NAME STATUS REGEX ARGS...: the status, and the standard output's
# lines joined by '|' match REGEX.
matches() {
    local name=$1 status=$2 want=$3
    shift 3
    "$tool" "$@" >"$dir/out" 2>"$dir/err"
    local rc=$?
    local got
    got=$(paste -sd '|' "$dir/out")
    [ "$rc" = "$status" ] || fail "$name: status $rc, not $status"
    [[ "$got" =~ $want ]] || fail "$name: printed [$got], which does not match [$want]"
}

# refused NAME TEXT ARGS...: status 1, nothing on standard output, TEXT on
# standard error.
refused() {
    local name=$1 text=$2
    shift 2
    local got
    got=$("$tool" "$@" 2>"$dir/err")
    local rc=$?
    [ "$rc" = 1 ] || fail "$name: status $rc, not 1"
    [ -z "$got" ] || fail "$name: printed [$got]"
    grep -qF -- "$text" "$dir/err" || fail "$name: no '$text' in [$(cat "$dir/err")]"
}

# A counter of two bits from 0; b0: both bits 1 (at step 3), b1: a bit
# and its complement (never).
cat >"$dir/count2.aag" <<'EOF'
aag 6 0 2 0 4 2
2 3
4 10
6
12
6 2 4
8 3 5
10 7 9
12 2 3
EOF
printf 'aag 6 0 2 0 4 1\n2 3\n4 10\n6\n6 2 4\n8 3 5\n10 7 9\n12 2 3\n' >"$dir/unsafe.aag"
printf 'aag 6 0 2 0 4 1\n2 3\n4 10\n12\n6 2 4\n8 3 5\n10 7 9\n12 2 3\n' >"$dir/safe.aag"

# A counter of 40 bits that is bad at its last value, 2^40 - 1 steps away.
awk -v n=40 'BEGIN {
    # latches 1 .. n; carry c_0 = 1, c_{i+1} = c_i and l_i; next l_i = l_i xor c_i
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
}' >"$dir/count40.aag"

expect "unsafe" 10 "$(printf '1\nb0\n00\n\n\n\n\n.')" --quiet "$dir/unsafe.aag"
expect "safe" 20 "0" --quiet "$dir/safe.aag"
expect "two properties" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\n0\nb1\n.')" --quiet "$dir/count2.aag"
expect "a time limit" 0 "2" --quiet --timeout 0.5 "$dir/count40.aag"
expect "a memory limit is an option" 10 "$(printf '1\nb0\n00\n\n\n\n\n.')" --quiet --memory 4000 "$dir/unsafe.aag"

# Progress on standard error, unless --quiet.
"$tool" "$dir/unsafe.aag" >/dev/null 2>"$dir/err"
grep -q '^step 3: frontier' "$dir/err" || fail "no progress line: [$(cat "$dir/err")]"
"$tool" --quiet "$dir/unsafe.aag" >/dev/null 2>"$dir/err"
[ -s "$dir/err" ] && fail "--quiet printed [$(cat "$dir/err")]"

# Equivalence.
printf 'INPUT(a)\nINPUT(b)\nOUTPUT(y)\nOUTPUT(z)\ny = nand(a, b)\nz = xor(a, b)\n' >"$dir/one.bench"
printf 'INPUT(b)\nINPUT(a)\nOUTPUT(z)\nOUTPUT(y)\nz = xnor(b, a)\nna = not(a)\nnb = not(b)\ny = or(na, nb)\n' >"$dir/two.bench"
printf 'INPUT(b)\nINPUT(a)\nOUTPUT(z)\nOUTPUT(y)\nz = xor(b, a)\nna = not(a)\nnb = not(b)\ny = or(na, nb)\n' >"$dir/three.bench"
matches "not equivalent" 10 '^not equivalent\|output 1 z \(0 z\)\|[01]{2}\|\.$' --quiet --equiv "$dir/one.bench" "$dir/two.bench"
expect "equivalent" 20 "equivalent" --quiet --equiv "$dir/one.bench" "$dir/three.bench"
expect "by position" 10 "$(printf 'not equivalent\noutput 0 y (0 z)\n00\n.')" --quiet --equiv --by-position "$dir/one.bench" "$dir/three.bench"
expect "a circuit and itself" 20 "equivalent" --quiet --equiv "$circuits/c432.bench" "$circuits/c432.bench"

# Refusals.
refused "no model" "no model named" --quiet
refused "two models" "one model at a time" "$dir/safe.aag" "$dir/safe.aag"
refused "unknown option" "unknown option --fast" --fast "$dir/safe.aag"
refused "missing value" "--timeout needs a value" "$dir/safe.aag" --timeout
refused "bad number" "--timeout takes a number, not '1s'" --timeout 1s "$dir/safe.aag"
refused "zero" "--timeout is out of range: 0" --timeout 0 "$dir/safe.aag"
refused "whole megabytes" "--memory takes a whole number, not '1.5'" --memory 1.5 "$dir/safe.aag"
refused "twice" "--quiet is given twice" --quiet --quiet "$dir/safe.aag"
refused "by position alone" "--by-position goes with --equiv" --by-position "$dir/safe.aag"
refused "one netlist" "--equiv compares two files" --equiv "$dir/one.bench"
refused "a missing file" "$dir/none.aag: cannot open" "$dir/none.aag"
printf 'INPUT(a)\nOUTPUT(y)\ny = frob(a)\n' >"$dir/bad.bench"
refused "a bad netlist" "bad.bench:3:" "$dir/bad.bench"
printf 'INPUT(c)\nINPUT(b)\nOUTPUT(y)\ny = and(b, c)\n' >"$dir/other.bench"
refused "unmatched names" "input \"a\" of the first netlist has no partner in the second" --equiv "$dir/one.bench" "$dir/other.bench"

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))
