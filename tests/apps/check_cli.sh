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

# The engine that answered follows in a comment line: with one engine
# alone, it is that one.
expect "unsafe" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\nc b0 bdd')" --quiet --engines bdd "$dir/unsafe.aag"
expect "unsafe by bmc" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\nc b0 bmc')" --quiet --engines bmc "$dir/unsafe.aag"
matches "unsafe by either" 10 '^1\|b0\|00\|\|\|\|\|\.\|c b0 (bdd|bmc)$' --quiet "$dir/unsafe.aag"
# The safe property (a latch and its complement) is the constant 0 once
# hashed: its cone has no latch, and either engine answers it; without the
# preprocessing the bounded engine alone cannot.  (Without latches the
# engine beside the BDDs is the sweep.)
matches "safe" 20 '^0\|c b0 (bdd|sweep)$' --quiet "$dir/safe.aag"
expect "safe, bdd alone" 20 "$(printf '0\nc b0 bdd')" --quiet --engines bdd "$dir/safe.aag"
expect "safe, bmc alone" 0 "2" --quiet --engines bmc --no-preprocess --timeout 0.5 "$dir/safe.aag"
expect "two properties" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\n0\nb1\n.\nc b0 bdd\nc b1 bdd')" --quiet --engines bdd "$dir/count2.aag"
expect "a time limit" 0 "2" --quiet --timeout 0.5 "$dir/count40.aag"
expect "a memory limit is an option" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\nc b0 bdd')" --quiet --memory 4000 --engines bdd "$dir/unsafe.aag"
refused "unknown engine" "--engines takes bdd, bmc or bdd,bmc, not 'pdr'" --engines pdr "$dir/safe.aag"

# Progress on standard error, unless --quiet.
"$tool" --engines bdd "$dir/unsafe.aag" >/dev/null 2>"$dir/err"
grep -q '^step 3: frontier' "$dir/err" || fail "no progress line: [$(cat "$dir/err")]"
"$tool" --quiet "$dir/unsafe.aag" >/dev/null 2>"$dir/err"
[ -s "$dir/err" ] && fail "--quiet printed [$(cat "$dir/err")]"

# Equivalence.
printf 'INPUT(a)\nINPUT(b)\nOUTPUT(y)\nOUTPUT(z)\ny = nand(a, b)\nz = xor(a, b)\n' >"$dir/one.bench"
printf 'INPUT(b)\nINPUT(a)\nOUTPUT(z)\nOUTPUT(y)\nz = xnor(b, a)\nna = not(a)\nnb = not(b)\ny = or(na, nb)\n' >"$dir/two.bench"
printf 'INPUT(b)\nINPUT(a)\nOUTPUT(z)\nOUTPUT(y)\nz = xor(b, a)\nna = not(a)\nnb = not(b)\ny = or(na, nb)\n' >"$dir/three.bench"
matches "not equivalent" 10 '^not equivalent\|output 1 z \(0 z\)\|[01]{2}\|\.\|c engine simulation$' --quiet --equiv "$dir/one.bench" "$dir/two.bench"
expect "equivalent" 20 "$(printf 'equivalent\nc engine structure')" --quiet --equiv "$dir/one.bench" "$dir/three.bench"
expect "by position" 10 "$(printf 'not equivalent\noutput 0 y (0 z)\n00\n.\nc engine simulation')" --quiet --equiv --by-position "$dir/one.bench" "$dir/three.bench"
expect "a circuit and itself" 20 "$(printf 'equivalent\nc engine structure')" --quiet --equiv "$circuits/c432.bench" "$circuits/c432.bench"

# Conversion: each form written reads back to an equivalent model; what a
# format cannot hold is refused.
for form in aag aig blif bench; do
    "$tool" --write "$form" "$dir/count2.aag" >"$dir/conv.$form" 2>"$dir/err" || fail "--write $form: $(cat "$dir/err")"
done
"$tool" --write blif "$circuits/c432.bench" >"$dir/c432.blif" || fail "--write blif of c432"
expect "c432 as BLIF" 20 "$(printf 'equivalent\nc engine structure')" --quiet --equiv "$circuits/c432.bench" "$dir/c432.blif"
"$tool" --write bench "$dir/c432.blif" >"$dir/c432.bench" || fail "--write bench of the BLIF"
expect "c432 through BLIF and back" 20 "$(printf 'equivalent\nc engine structure')" --quiet --equiv "$circuits/c432.bench" "$dir/c432.bench"
# count2's bad-state properties, as BLIF's outputs, are its properties still.
expect "a model written as AIGER" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\n0\nb1\n.\nc b0 bdd\nc b1 bdd')" --quiet --engines bdd "$dir/conv.aig"
expect "a model written as BLIF" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\n0\nb1\n.\nc b0 bdd\nc b1 bdd')" --quiet --engines bdd "$dir/conv.blif"
refused "an unknown form" "--write takes aag, aig, blif or bench, not 'edif'" --write edif "$dir/safe.aag"
printf 'aag 1 0 1 1 0\n2 2 2\n2\n' >"$dir/free.aag"
refused "a latch that a DFF cannot hold" "does not reset to 0" --write bench "$dir/free.aag"
refused "--write with --equiv" "--write converts one model" --write blif --equiv "$dir/one.bench" "$dir/two.bench"

# --help and -h: the usage on standard output, status 0, nothing checked.
for flag in --help -h; do
    got=$("$tool" "$dir/safe.aag" "$flag" 2>"$dir/err")
    rc=$?
    [ "$rc" = 0 ] || fail "$flag: status $rc, not 0"
    grep -q '^usage: zorle-check ' <<<"$got" || fail "$flag: no usage in [$got]"
    grep -q '^       zorle-check --write ' <<<"$got" || fail "$flag: the usage is cut short: [$got]"
    [ ! -s "$dir/err" ] || fail "$flag: wrote [$(cat "$dir/err")] to standard error"
done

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

# Latches of the same name start together: an uninitialised latch that
# drives an output makes a model equivalent to itself; one without a
# partner starts on its own, and the note says so.
printf 'aag 1 0 1 1 0\n2 2 2\n2\nl0 u\no0 o\n' >"$dir/free-u.aag"
printf 'aag 1 0 1 1 0\n2 2 2\n2\nl0 w\no0 o\n' >"$dir/free-w.aag"
expect "an uninitialised latch and itself" 20 "$(printf 'equivalent\nc engine bdd')" --quiet --equiv "$dir/free-u.aag" "$dir/free-u.aag"
matches "an uninitialised latch without a partner" 10 '^not equivalent\|output 0 o \(0 o\)\|(01|10)\|\|\.\|note: uninitialised latches without a partner of the same name start at either value each, every choice compared: "u" of the first netlist, "w" of the second\|c engine (bdd|bmc)$' --quiet --equiv "$dir/free-u.aag" "$dir/free-w.aag"
# Without outputs, the bad-state properties are compared in their place.
printf 'aag 3 2 0 0 1 1\n2\n4\n6\n6 2 4\ni0 x\ni1 y\nb0 both\n' >"$dir/both.aag"
printf 'aag 2 2 0 0 0 1\n2\n4\n2\ni0 x\ni1 y\nb0 both\n' >"$dir/x.aag"
expect "bad-state properties" 10 "$(printf 'not equivalent\nproperty 0 both (0 both)\n10\n.\nnote: neither netlist has outputs: their bad-state properties are compared in their place\nc engine simulation')" --quiet --equiv "$dir/both.aag" "$dir/x.aag"

# Files that hold no model are refused, never proved safe: an empty file,
# /dev/null, a comment alone, an empty AIGER model, and a file that starts
# as an AIGER header without its space (an AIGER message, not a .bench one).
: >"$dir/empty.aag"
printf '# nothing but a comment\n\n' >"$dir/comment.bench"
printf 'aag 0 0 0 0 0\n' >"$dir/nothing.aag"
printf 'aag5 1 0 0 1\n' >"$dir/nospace.aag"
refused "an empty file" "empty.aag: an empty file is neither an AIGER model, a BLIF model nor a .bench netlist" "$dir/empty.aag"
refused "/dev/null" "/dev/null: an empty file is neither" /dev/null
refused "a comment alone" "comment.bench: neither an AIGER model, a BLIF model nor a .bench netlist: no directive, INPUT, OUTPUT or gate line" "$dir/comment.bench"
refused "an empty model" "nothing.aag: the model is empty: it has no inputs, latches, outputs or bad-state properties" "$dir/nothing.aag"
refused "aag without a space" "nospace.aag:1: not an AIGER file: it must begin with \"aag \" or \"aig \"" "$dir/nospace.aag"
refused "equivalence of /dev/null" "/dev/null: an empty file is neither" --equiv /dev/null /dev/null
refused "equivalence of empty models" "the first netlist is empty: it has no inputs, latches, outputs or bad-state properties" --equiv "$dir/nothing.aag" "$dir/nothing.aag"
# A netlist whose first signal's name starts like a header is still a netlist.
printf 'INPUT(aig)\nOUTPUT(y)\ny = not(aig)\n' >"$dir/aig.bench"
expect "a netlist with a signal called aig" 10 "$(printf '1\nb0\n\n0\n.\nc b0 bdd')" --engines bdd --quiet "$dir/aig.bench"
printf 'aigx = not(a)\nINPUT(a)\nOUTPUT(aigx)\n' >"$dir/aigx.bench"
expect "a netlist that starts with aig" 10 "$(printf '1\nb0\n\n0\n.\nc b0 bdd')" --engines bdd --quiet "$dir/aigx.bench"

# The limits bound the reading too: /dev/zero ends at the memory limit, a
# FIFO that no one writes at the time limit, each an unknown answer (the
# memory is capped and the wait bounded, so a reader that ignored them
# fails here rather than taking the machine's memory or hanging; under
# the address sanitizer, which reserves more address space than any cap,
# its own bound on resident memory stands in for the cap).
# limited NAME STDOUT REASON ARGS...: status 0, STDOUT, REASON on standard error.
sanitized=0
ldd "$tool" 2>/dev/null | grep -q libasan && sanitized=1
limited() {
    local name=$1 want=$2 reason=$3
    shift 3
    local got rc
    got=$(if [ $sanitized = 1 ]; then
              export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=2000"
          else
              ulimit -v 2000000
          fi
          timeout 30 "$tool" "$@" 2>"$dir/err")
    rc=$?
    [ "$rc" = 0 ] || fail "$name: status $rc, not 0 ($(head -c 300 "$dir/err"))"
    [ "$got" = "$want" ] || fail "$name: printed [$got], not [$want]"
    grep -qF -- "$reason" "$dir/err" || fail "$name: no '$reason' in [$(head -c 300 "$dir/err")]"
}
limited "/dev/zero" "2" "/dev/zero: memory limit while reading" --memory 100 /dev/zero
limited "/dev/zero to compare" "unknown" "/dev/zero: memory limit while reading" --memory 100 --equiv /dev/zero "$dir/one.bench"
mkfifo "$dir/fifo"
started=$(date +%s%N)
limited "a FIFO that no one writes" "2" "fifo: time limit while reading" --timeout 0.5 "$dir/fifo"
waited=$((($(date +%s%N) - started) / 1000000))
[ "$waited" -ge 500 ] && [ "$waited" -lt 10000 ] || fail "a FIFO: the wait took $waited ms for a limit of 500"
# A FIFO is read once: its first bytes are not lost to the look at its format.
(cat "$dir/unsafe.aag" >"$dir/fifo") &
expect "a model through a FIFO" 10 "$(printf '1\nb0\n00\n\n\n\n\n.\nc b0 bdd')" --engines bdd --quiet --timeout 20 "$dir/fifo"
wait

[ "$failures" = 0 ] && echo "all passed"
exit $((failures > 0))
