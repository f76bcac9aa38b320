#!/usr/bin/env bash
# peers.sh -- builds the peer packages that the benchmark runs beside
# libzorle, from their release archives, into a folder of the build tree:
#
#   bash bench/peers.sh BUILD_DIR
#
# ZORLE_PEERS names the folder of the archives (default: ../shared/peers from
# the top of the source tree): cudd-3.0.0.tar.gz, sylvan-1.8.1.tar.gz and
# lace-1.4.2.tar.gz.  Each package is unpacked and built under
# BUILD_DIR/peers/, never in the source tree, and only once for the same
# archive.  A package whose archive or build tools are missing is left out
# with a message; the script then goes on with the others.  It prints one
# line per package that built, "cudd ROOT", "cudd-count ROOT" or "sylvan
# ROOT", for run.sh.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(mkdir -p "${1:?usage: peers.sh BUILD_DIR}" && cd "$1" && pwd)
archives=${ZORLE_PEERS:-$top/../shared/peers}
peers=$build/peers
mkdir -p "$peers"

say() { echo "== peers: $*" >&2; }

# The archive's checksum, kept beside a finished build so that the same
# archive is not built twice.
stamp_of() { sha256sum "$@" | awk '{ print $1 }' | tr '\n' ' '; }

# unpack ARCHIVE DEST: the archive's single top folder becomes DEST.
unpack() {
    local archive=$1 dest=$2 tmp
    tmp=$(mktemp -d "$peers/unpack.XXXXXX")
    if ! tar -xzf "$archive" -C "$tmp"; then
        rm -rf "$tmp"
        return 1
    fi
    rm -rf "$dest"
    mv "$tmp"/* "$dest" && rmdir "$tmp"
}

need() {
    local tool missing=()
    for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "${missing[*]}"
        return 1
    fi
}

# build_cudd [count]: CUDD in peers/cudd; with count, a second build in
# peers/cudd-count with DD_COUNT, which Cudd_ReadSwapSteps needs, for the
# reordering's swap steps only (its counting costs time).
build_cudd() {
    local archive=$archives/cudd-3.0.0.tar.gz root=$peers/cudd stamp lacking flags="-O3 -DNDEBUG" name=cudd
    if [ "${1:-}" = count ]; then
        root=$peers/cudd-count
        flags="-O3 -DNDEBUG -DDD_COUNT"
        name=cudd-count
    fi
    if [ ! -r "$archive" ]; then
        say "CUDD left out: no archive $archive (set ZORLE_PEERS to its folder)"
        return 1
    fi
    stamp=$(stamp_of "$archive")
    if [ -f "$root/.built" ] && [ "$(cat "$root/.built")" = "$stamp" ]; then
        echo "$name $root"
        return 0
    fi
    if ! lacking=$(need autoreconf automake libtoolize make cc); then
        say "CUDD left out: $lacking not installed (Debian: autoconf automake libtool)"
        return 1
    fi
    say "building CUDD 3.0.0 ($flags) in $root"
    unpack "$archive" "$root" || { say "CUDD left out: $archive does not unpack"; return 1; }
    # Its generated files are older than the installed autotools.
    if ! (cd "$root" && autoreconf -fi && ./configure CFLAGS="$flags" &&
          make -j "$(nproc)") >"$peers/$name.log" 2>&1; then
        say "CUDD left out: its build failed, see $peers/$name.log"
        return 1
    fi
    echo "$stamp" >"$root/.built"
    echo "$name $root"
}

build_sylvan() {
    local sylvan=$archives/sylvan-1.8.1.tar.gz lace=$archives/lace-1.4.2.tar.gz root=$peers/sylvan stamp lacking
    local a
    for a in "$sylvan" "$lace"; do
        if [ ! -r "$a" ]; then
            say "Sylvan left out: no archive $a (set ZORLE_PEERS to its folder)"
            return 1
        fi
    done
    stamp=$(stamp_of "$sylvan" "$lace")
    if [ -f "$root/.built" ] && [ "$(cat "$root/.built")" = "$stamp" ]; then
        echo "sylvan $root"
        return 0
    fi
    if ! lacking=$(need cmake cc c++); then
        say "Sylvan left out: $lacking not installed"
        return 1
    fi
    say "building Sylvan 1.8.1 with Lace 1.4.2 in $root"
    rm -rf "$root"
    mkdir -p "$root"
    if ! unpack "$sylvan" "$root/sylvan" || ! unpack "$lace" "$root/lace"; then
        say "Sylvan left out: its archives do not unpack"
        return 1
    fi
    # Lace from its own archive, never fetched.
    if ! (cmake -S "$root/sylvan" -B "$root/sylvan/build" -DCMAKE_BUILD_TYPE=Release \
              -DFETCHCONTENT_SOURCE_DIR_LACE="$root/lace" -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
              -DSYLVAN_BUILD_TESTS=OFF -DSYLVAN_BUILD_EXAMPLES=OFF &&
          cmake --build "$root/sylvan/build" -j "$(nproc)") >"$peers/sylvan.log" 2>&1; then
        say "Sylvan left out: its build failed, see $peers/sylvan.log"
        return 1
    fi
    echo "$stamp" >"$root/.built"
    echo "sylvan $root"
}

build_cudd
build_cudd count
build_sylvan
exit 0
