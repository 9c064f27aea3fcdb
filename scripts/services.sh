# Private services for the tests, sourced by test.sh: a virtual display with a
# real window manager for the end-to-end runs. Each service lives in a
# temporary folder of this run and is ended by the process id it was started
# with, so several runs on one machine never meet.

VARNOCT_SERVICE_PIDS=()
VARNOCT_SERVICE_DIR=$(mktemp -d /tmp/varnoct-services.XXXXXX)

# start_service NAME READY COMMAND...: starts COMMAND in the background (its
# output in NAME.log, its descriptor 3 in NAME.out) and waits up to about ten
# seconds for the check READY to succeed while it lives.
start_service() {
    local name=$1 ready=$2 pid _
    shift 2
    "$@" 3>"$VARNOCT_SERVICE_DIR/$name.out" >"$VARNOCT_SERVICE_DIR/$name.log" 2>&1 &
    pid=$!
    VARNOCT_SERVICE_PIDS+=("$pid")
    for _ in $(seq 1 200); do
        "$ready" && return 0
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "services: $name did not start (its output follows)" >&2
    cat "$VARNOCT_SERVICE_DIR/$name.log" >&2
    return 1
}

display_ready() { grep -q '^[0-9]' "$VARNOCT_SERVICE_DIR/xvfb.out"; }

window_manager_ready() {
    xprop -display "$VARNOCT_TEST_DISPLAY" -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start_xvfb() {
    # Xvfb picks a free display itself and writes its number once it takes
    # connections, so runs that start at the same moment cannot pick the same one.
    start_service xvfb display_ready Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp || return 1
    export VARNOCT_TEST_DISPLAY=":$(head -n1 "$VARNOCT_SERVICE_DIR/xvfb.out")"

    # Openbox with Debian's own settings, and folders of this run for whatever
    # it keeps, so that neither the user's settings nor the last run's count.
    local home="$VARNOCT_SERVICE_DIR/openbox"
    mkdir -p "$home/config" "$home/cache" "$home/data"
    start_service openbox window_manager_ready \
        env DISPLAY="$VARNOCT_TEST_DISPLAY" XDG_CONFIG_HOME="$home/config" XDG_CONFIG_DIRS=/etc/xdg \
        XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data" openbox --sm-disable
}

# The run's own runtime and temporary folders, inside the services' folder:
# what the tests and the programs they start leave there goes with it. The
# temporary folder is open to every user as /tmp is (tests act as others too).
use_private_folders() {
    export XDG_RUNTIME_DIR="$VARNOCT_SERVICE_DIR/runtime"
    export TMPDIR="$VARNOCT_SERVICE_DIR/tmp"
    chmod 755 "$VARNOCT_SERVICE_DIR"
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p -m 1777 "$TMPDIR"
}

start_services() {
    start_xvfb || return 1
    for hook in "$(dirname "${BASH_SOURCE[0]}")"/services.d/*.sh; do
        [ -e "$hook" ] || continue
        # shellcheck disable=SC1090
        source "$hook"
    done
}

stop_services() {
    local i pid
    # The newest first: the window manager goes before its display.
    for ((i = ${#VARNOCT_SERVICE_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${VARNOCT_SERVICE_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    VARNOCT_SERVICE_PIDS=()
    rm -rf "$VARNOCT_SERVICE_DIR"
}
