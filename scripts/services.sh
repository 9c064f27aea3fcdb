# Private services for the tests, sourced by test.sh: a virtual display for the
# end-to-end runs. Each service lives in a temporary folder of this run and is
# ended by the process id it was started with.

VARNOCT_SERVICE_PIDS=()
VARNOCT_SERVICE_DIR=$(mktemp -d /tmp/varnoct-services.XXXXXX)

start_xvfb() {
    local display
    for display in $(seq 90 140); do
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] || break
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$VARNOCT_SERVICE_DIR/xvfb.log" 2>&1 &
    VARNOCT_SERVICE_PIDS+=($!)
    for _ in $(seq 1 50); do
        [ -e "/tmp/.X11-unix/X$display" ] && break
        sleep 0.1
    done
    export VARNOCT_TEST_DISPLAY=":$display"
}

start_services() {
    start_xvfb
    for hook in "$(dirname "${BASH_SOURCE[0]}")"/services.d/*.sh; do
        [ -e "$hook" ] || continue
        # shellcheck disable=SC1090
        source "$hook"
    done
}

stop_services() {
    local pid
    for pid in "${VARNOCT_SERVICE_PIDS[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${VARNOCT_SERVICE_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$VARNOCT_SERVICE_DIR"
}
