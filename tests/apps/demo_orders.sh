#!/usr/bin/env bash
# demo_orders.sh DEMO CIRCUITS -- every static order and the reordering
# methods give every output of a circuit the same satisfying-assignment
# count; c2670, which no fixed order builds, builds with sifting.
set -u
demo=$1
circuits=$2
failures=0

# The output lines (name, count), without the node counts, which depend on
# the order.
counts() { "$demo" "$@" | awk '/^output /{on=1; next} /^\(counts/{on=0} on {print $1, $3}'; }

for circuit in c432 c880; do
    reference=$(counts "$circuits/$circuit.bench")
    [ -n "$reference" ] || { echo "FAIL: $circuit: no output lines"; failures=$((failures + 1)); continue; }
    for args in "--order dfs" "--order weight" "--reorder sift" "--order dfs --reorder sift" \
        "--reorder symmetric" "--reorder group-converge" "--reorder window3" "--order dfs --reorder window4-converge"; do
        # shellcheck disable=SC2086
        if [ "$(counts "$circuits/$circuit.bench" $args)" != "$reference" ]; then
            echo "FAIL: $circuit $args: counts differ from the INPUT order's"
            failures=$((failures + 1))
        fi
    done
done

sifted=$(counts "$circuits/c2670.bench" --reorder sift)
weighted=$(counts "$circuits/c2670.bench" --order weight --reorder sift)
if [ -z "$sifted" ] || [ "$sifted" != "$weighted" ]; then
    echo "FAIL: c2670 with sifting"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "every order gives the same counts" || exit 1
