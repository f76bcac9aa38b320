#!/usr/bin/env bash
# clients.sh PREFIX SOURCE WORK -- builds the clients in tests/install/
# against the libzorle installed under PREFIX, and nothing else, three ways:
# CMake's find_package, pkg-config, and plain -l flags.  Each client must
# load the libraries from PREFIX, run and pass.  The companion library's
# and the model checker's clients are built where PREFIX has them; where
# it has not, asking find_package for them must fail.
set -euo pipefail
prefix=$1
source=$2
work=$3
clients=$source/tests/install
library=$(find "$prefix" -name 'libzorle.so.1' | head -n 1)
[ -n "$library" ] || { echo "no libzorle.so.1 under $prefix"; exit 1; }
libdir=$(dirname "$library")
export LD_LIBRARY_PATH=$libdir
tools=no
[ -e "$prefix/include/zorle_tools.h" ] && tools=yes
check=no
[ -e "$prefix/include/zorle_check.h" ] && check=yes
mkdir -p "$work"

# Runs a client, which must take libzorle from the prefix.
run() {
    if ! ldd "$1" | grep -F "libzorle.so.1 => $libdir/libzorle.so.1" >/dev/null; then
        echo "$1 does not load $libdir/libzorle.so.1:"
        ldd "$1"
        exit 1
    fi
    "$1"
}

echo "== find_package(zorle) in $prefix"
cmake -S "$clients/consumer" -B "$work/cmake" -Dzorle_DIR="$libdir/cmake/zorle" \
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
cmake --build "$work/cmake" >/dev/null
run "$work/cmake/consumer-c"
run "$work/cmake/consumer-core"
if [ $tools = yes ]; then
    run "$work/cmake/consumer-cxx"
    cmake -S "$clients/consumer-c" -B "$work/cmake-c" -Dzorle_DIR="$libdir/cmake/zorle" \
        -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
    cmake --build "$work/cmake-c" >/dev/null
    run "$work/cmake-c/consumer-tools-c"
elif cmake -S "$clients/consumer-c" -B "$work/cmake-c" -Dzorle_DIR="$libdir/cmake/zorle" >/dev/null 2>&1; then
    echo "find_package(zorle COMPONENTS tools) succeeded without the companion library"
    exit 1
fi
if [ $check = yes ]; then
    cmake -S "$clients/consumer-check" -B "$work/cmake-check" -Dzorle_DIR="$libdir/cmake/zorle" \
        -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON >/dev/null
    cmake --build "$work/cmake-check" >/dev/null
    run "$work/cmake-check/consumer-check-c"
    run "$work/cmake-check/consumer-check-cxx"
elif cmake -S "$clients/consumer-check" -B "$work/cmake-check" -Dzorle_DIR="$libdir/cmake/zorle" >/dev/null 2>&1; then
    echo "find_package(zorle COMPONENTS check) succeeded without the model checker"
    exit 1
fi

# Builds a client with pkg-config's flags for the packages named and runs
# it: pc_client c99|c++20 SOURCE NAME PACKAGE...
pc_client() {
    local standard=$1 source=$2 name=$3
    shift 3
    local compiler=c++
    [ "$standard" = c99 ] && compiler=cc
    $compiler -std="$standard" "$source" $(pkg-config --cflags --libs "$@") -o "$work/$name"
    run "$work/$name"
}

echo "== pkg-config"
if command -v pkg-config >/dev/null 2>&1; then
    export PKG_CONFIG_PATH=$libdir/pkgconfig
    pc_client c99 "$clients/consumer/consumer.c" pc-c zorle
    pc_client c++20 "$clients/consumer/consumer_core.cpp" pc-core zorle
    if [ $tools = yes ]; then
        pc_client c99 "$clients/consumer-c/consumer_tools.c" pc-tools-c zorle_tools
        pc_client c++20 "$clients/consumer/consumer.cpp" pc-cxx zorle_tools gmpxx
    fi
    if [ $check = yes ]; then
        pc_client c99 "$clients/consumer-check/consumer_check.c" pc-check-c zorle_check
        pc_client c++20 "$clients/consumer-check/consumer_check.cpp" pc-check-cxx zorle_check gmpxx
    fi
else
    echo "pkg-config is not installed: skipped"
fi

echo "== -lzorle"
cc -std=c99 "$clients/consumer/consumer.c" -I"$prefix/include" -L"$libdir" -lzorle -o "$work/plain-c"
run "$work/plain-c"
c++ -std=c++20 "$clients/consumer/consumer_core.cpp" -I"$prefix/include" -L"$libdir" -lzorle -o "$work/plain-core"
run "$work/plain-core"
if [ $tools = yes ]; then
    c++ -std=c++20 "$clients/consumer/consumer.cpp" -I"$prefix/include" -L"$libdir" \
        -lzorle_tools -lzorle -lgmpxx -lgmp -o "$work/plain-cxx"
    run "$work/plain-cxx"
fi
if [ $check = yes ]; then
    cc -std=c99 "$clients/consumer-check/consumer_check.c" -I"$prefix/include" -L"$libdir" \
        -lzorle_check -lzorle_tools -lzorle -lgmp -o "$work/plain-check-c"
    run "$work/plain-check-c"
fi
