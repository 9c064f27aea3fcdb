#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given first). Further
# arguments: --target NAME (repeatable) builds only those targets; anything
# else is passed to CMake (-DCMAKE_BUILD_TYPE=Debug, -DVARNOCT_WERROR=ON, ...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build}
shift || true
options=() targets=()
while [ $# -gt 0 ]; do
    case $1 in
        --target) targets+=(--target "$2"); shift 2 ;;
        *) options+=("$1"); shift ;;
    esac
done
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
