#!/usr/bin/env bash
# Builds the program and starts it beside its default data.mdb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build"
exec "$root/build/bin/Varnoct"
