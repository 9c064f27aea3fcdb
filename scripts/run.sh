#!/usr/bin/env bash
# Builds the program and its default data.mdb (nothing else) and starts it.
# The program is built without the test seams, also in a folder that
# scripts/test.sh built with them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$root/build" -DVARNOCT_TEST_SEAMS=OFF --target Varnoct --target default_database
exec "$root/build/bin/Varnoct"
