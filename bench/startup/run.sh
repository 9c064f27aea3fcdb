#!/usr/bin/env bash
# Builds the plain program and runs the start-up benchmark on a private virtual display.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/build.sh" "$root/build" >/dev/null
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"
trap stop_services EXIT
trap 'exit 130' INT TERM HUP
use_private_folders
start_xvfb
DISPLAY=$VARNOCT_TEST_DISPLAY "$root/build/bin/startup_bench" "${1:-15}"
