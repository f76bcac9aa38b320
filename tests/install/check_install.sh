#!/usr/bin/env bash
# check_install.sh BUILD SOURCE -- installs the build into a fresh prefix and
# builds clients against it three ways: CMake's find_package, pkg-config, and
# a plain -lzorle with the prefix's paths.  Each client must run and pass.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(find "$work/prefix" -name 'libzorle.so.1' -printf '%h\n' | head -n 1)
export LD_LIBRARY_PATH="$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"

echo "== find_package(zorle)"
cmake -S "$source/tests/install/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/consumer-c"
"$work/cmake/consumer-cxx"

echo "== pkg-config zorle"
if command -v pkg-config >/dev/null 2>&1; then
    flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs zorle)
    cc -std=c99 "$source/tests/install/consumer/consumer.c" $flags -o "$work/pkgconfig-c"
    "$work/pkgconfig-c"
else
    echo "pkg-config is not installed: skipped"
fi

echo "== -lzorle"
cc -std=c99 "$source/tests/install/consumer/consumer.c" -I"$work/prefix/include" -L"$libdir" -lzorle \
    -o "$work/plain-c"
"$work/plain-c"
