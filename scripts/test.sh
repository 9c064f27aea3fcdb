#!/usr/bin/env bash
# Builds the program twice (plain, and with the address and undefined-behaviour
# sanitizers), starts the private services the tests need and runs every test
# in both builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/build.sh" "$root/build"
"$root/scripts/build.sh" "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DVARNOCT_SANITIZE=ON

# shellcheck source=services.sh
source "$root/scripts/services.sh"
trap stop_services EXIT
start_services

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/varnoct-runtime.XXXXXX)
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

jobs=$(nproc)
echo "== sanitizer build"
ctest --test-dir "$root/build-asan" --output-on-failure -j"$jobs" --timeout 600
echo "== plain build"
ctest --test-dir "$root/build" --output-on-failure -j"$jobs" --timeout 600
