#!/usr/bin/env bash
# Runs the printing benchmark against the private CUPS daemons of the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
# shellcheck source=../../scripts/services.sh
source "$root/scripts/services.sh"
trap stop_services EXIT
trap 'exit 130' INT TERM HUP
use_private_folders
start_services
QT_QPA_PLATFORM=offscreen "$build/bin/print_bench" "${@:2}"
