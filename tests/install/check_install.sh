#!/usr/bin/env bash
# check_install.sh BUILD SOURCE -- installs the build into a fresh prefix and
# builds the clients against it (clients.sh).
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
bash "$source/tests/install/clients.sh" "$work/prefix" "$source" "$work/clients"
