#!/usr/bin/env bash
# Builds the program twice (plain, and with the address and undefined-behaviour
# sanitizers), both with the test seams the tests steer it by, starts the
# private services the tests need and runs every test in both builds. Each
# build's tests run even when the other's fail; one line per build sums them
# up, and the script fails at the end if either build or any of its tests
# failed. VARNOCT_WERROR=ON makes every warning an error.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

names=("sanitizer build" "plain build")
dirs=("$root/build-asan" "$root/build")
options=("-DCMAKE_BUILD_TYPE=Debug -DVARNOCT_SANITIZE=ON" "")
built=() summary=()

for i in 0 1; do
    echo "== building: ${names[i]}"
    # shellcheck disable=SC2086
    if "$root/scripts/build.sh" "${dirs[i]}" -DVARNOCT_TESTS=ON -DVARNOCT_TEST_SEAMS=ON -DVARNOCT_WERROR="${VARNOCT_WERROR:-OFF}" ${options[i]}; then
        built[i]=yes
    else
        built[i]=no
    fi
done

# shellcheck source=services.sh
source "$root/scripts/services.sh"
trap stop_services EXIT
trap 'exit 130' INT TERM HUP
start_services || exit 1

use_private_folders
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One line: how many tests passed, were skipped and failed, and why tests
# were skipped (the reason each gave, as often as it was given).
summarise() {
    local name=$1 log=$2 dir=$3 status=$4 total failed skipped
    total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -n1)
    failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of .*/\1/p' "$log" | tail -n1)
    skipped=$(grep -c '(Skipped)$' "$log")
    if [ -z "$total" ] || [ "$total" -eq 0 ]; then
        echo "$name: FAILED: no tests ran (ctest exit status $status)"
        return 1
    fi
    local passed=$((total - failed - skipped)) verdict=passed
    [ "$status" -ne 0 ] && verdict=FAILED
    echo "$name: $verdict: $passed passed, $skipped skipped, $failed failed of $total tests"
    if [ "$skipped" -gt 0 ] && [ -f "$dir/Testing/Temporary/LastTest.log" ]; then
        grep -A1 ': Skipped$' "$dir/Testing/Temporary/LastTest.log" | grep -v -e ': Skipped$' -e '^--$' |
            sort | uniq -c | sed 's/^ *\([0-9]*\) /    skipped \1: /'
    fi
}

jobs=$(nproc)
failures=0
for i in 0 1; do
    if [ "${built[i]}" != yes ]; then
        summary+=("${names[i]}: FAILED: it did not build")
        failures=$((failures + 1))
        continue
    fi
    echo "== testing: ${names[i]}"
    log="${dirs[i]}/ctest-output.log"
    ctest --test-dir "${dirs[i]}" --output-on-failure -j"$jobs" --timeout 600 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    if ! line=$(summarise "${names[i]}" "$log" "${dirs[i]}" "$status") || [ "$status" -ne 0 ]; then
        failures=$((failures + 1))
    fi
    summary+=("$line")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ]
