#!/usr/bin/env bash
# check_packages.sh BUILD SOURCE -- makes the Debian packages of the build
# (cpack -G DEB), checks their versions and the dependencies between them,
# unpacks them with dpkg -x into an empty root, builds and runs the clients
# of tests/install/ against that root alone (clients.sh), runs the
# programs from it, and runs lintian over them where it is installed, which
# must report no error.  Exits 77 (skipped) where dpkg-deb is missing.
set -euo pipefail
build=$1
source=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "dpkg-deb is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack=$(dirname "$(command -v cmake)")/cpack
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/debs" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    exit 1
fi
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
components=$(sed -n 's/^set(CPACK_COMPONENTS_ALL "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
echo "== packages of $version: $components"

# package name, then what its Depends must hold
expect=("libzorle1:" "libzorle-dev:libzorle1 (= $version)")
case ";$components;" in *";tools_runtime;"*)
    expect+=("libzorle-tools1:libzorle1 (= $version),libgmp10"
             "libzorle-tools-dev:libzorle-tools1 (= $version),libzorle-dev (= $version),libgmp-dev"
             "libzorle-check1:libzorle-tools1 (= $version),libzorle1 (= $version)"
             "libzorle-check-dev:libzorle-check1 (= $version),libzorle-tools-dev (= $version)") ;;
esac
case ";$components;" in *";programs;"*) expect+=("zorle-utils:libzorle-tools1 (= $version),libzorle-check1 (= $version)") ;; esac
if command -v dpkg-shlibdeps >/dev/null 2>&1; then expect[0]="libzorle1:libc6"; fi

for entry in "${expect[@]}"; do
    name=${entry%%:*}
    deb=$(ls "$work/debs/${name}_${version}_"*.deb 2>/dev/null || true)
    [ -n "$deb" ] || { echo "no package $name $version:"; ls "$work/debs"; exit 1; }
    depends=$(dpkg-deb -f "$deb" Depends)
    IFS=, read -r -a wanted <<<"${entry#*:}"
    for w in "${wanted[@]}"; do
        case ", $depends," in *", $w"[,\ ]*) ;; *) echo "$name: Depends '$depends' lacks '$w'"; exit 1 ;; esac
    done
    echo "$name: $depends"
    dpkg -x "$deb" "$work/root"
done
[ "$(ls "$work/debs"/*.deb | wc -l)" -eq "${#expect[@]}" ] || { echo "unexpected packages:"; ls "$work/debs"; exit 1; }

bash "$source/tests/install/clients.sh" "$work/root/usr" "$source" "$work/clients"

if [ -x "$work/root/usr/bin/zorle-demo" ]; then
    echo "== zorle-demo from the packages"
    LD_LIBRARY_PATH=$(dirname "$(find "$work/root" -name libzorle.so.1)") "$work/root/usr/bin/zorle-demo" \
        >"$work/demo.txt"
    grep -F "$work/root/usr/share/zorle/circuits/c432.bench: 36 inputs" "$work/demo.txt"
    grep -E 'G432gat +523 +33080138484' "$work/demo.txt"
fi

if [ -x "$work/root/usr/bin/zorle-check" ]; then
    echo "== zorle-check from the packages"
    circuits=$work/root/usr/share/zorle/circuits
    status=0
    LD_LIBRARY_PATH=$(dirname "$(find "$work/root" -name libzorle.so.1)") "$work/root/usr/bin/zorle-check" \
        --quiet --equiv "$circuits/c17.bench" "$circuits/c17.bench" >"$work/check.txt" || status=$?
    [ $status -eq 20 ] && [ "$(head -n 1 "$work/check.txt")" = equivalent ] ||
        { echo "zorle-check: status $status, printed '$(cat "$work/check.txt")'"; exit 1; }
    echo "c17 is equivalent to itself"
fi

if command -v lintian >/dev/null 2>&1; then
    echo "== lintian"
    status=0
    lintian --fail-on error --tag-display-limit 0 "$work/debs"/*.deb >"$work/lintian.txt" 2>&1 || status=$?
    grep -v 'running with root privileges' "$work/lintian.txt" || true
    [ $status -eq 0 ] || { echo "lintian reports errors (status $status)"; exit 1; }
else
    echo "lintian is not installed: not run"
fi
