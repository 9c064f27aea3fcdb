#!/usr/bin/env bash
# Builds the program and its default data.mdb (nothing else) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build" --target Varnoct --target default_database
exec "$root/build/bin/Varnoct"
