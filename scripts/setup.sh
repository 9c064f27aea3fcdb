#!/usr/bin/env bash
# Installs what the build, the program and the tests need (Debian 12). Run it
# as root, or as a user who may use sudo: then it asks sudo itself.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
else
    echo "setup.sh: installing packages needs root: run it as root, or install sudo" >&2
    exit 1
fi
packages=$(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$' | tr '\n' ' ')
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
# shellcheck disable=SC2086
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $packages
