#!/usr/bin/env bash
# check_exports.sh LIBRARY EXPECTED -- the library exports exactly the names
# listed in EXPECTED, has the right SONAME, and calls none of its own
# functions through the PLT.
set -euo pipefail
lib=$1
expected=$2
status=0

actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sed 's/@.*//' | sort)
if ! diff <(sort "$expected") <(echo "$actual"); then
    echo "exported names differ from $expected (< missing, > extra)"
    status=1
fi

soname=$(readelf -d "$lib" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
if [ "$soname" != "libzorle.so.1" ]; then
    echo "SONAME is '$soname', not libzorle.so.1"
    status=1
fi

if readelf -rW "$lib" | grep -E 'JUMP_SLOT' | grep -E ' (Zorle_|zorle)'; then
    echo "the library calls its own exported functions through the PLT"
    status=1
fi
exit $status
