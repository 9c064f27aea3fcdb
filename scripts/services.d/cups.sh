# Private CUPS daemons for the printing tests, sourced by services.sh.
#
# Three daemons stand for the three states a counter PC can be in, so tests can
# pick one by pointing the CUPS client at its socket and never race each other:
#   VARNOCT_CUPS_EMPTY      no printer installed
#   VARNOCT_CUPS_NODEFAULT  printers installed, none of them the default
#   VARNOCT_CUPS_DEFAULT    printers installed, POS58 the default
# The installed printers (none in the empty one): POS58, whose PPD lists custom
# page sizes (a 58 mm roll); POS58-2mm and POS58-4mm, the same roll with an
# unprintable rim of 2.0 and 4.23 mm on the left; and Office, sheet sizes only
# with a 4.23 mm rim all round. All keep every job as a PDF in
# VARNOCT_CUPS_OUT_<STATE> (job-ID.pdf and job-ID.info). The client starts on
# the "default" daemon (CUPS_SERVER). Tests that stop and start a daemon run
# one of their own with tests/support/cups/cupsd.sh, as this file does.

varnoct_cupsd_tool=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/support/cups" && pwd)/cupsd.sh
# cupsd and lpadmin live in the system's folders, which a normal user's PATH
# does not name on Debian.
export PATH="$PATH:/usr/sbin:/sbin"

start_cupsd() {
    local state=$1 dir
    dir="$VARNOCT_SERVICE_DIR/cups-$state"
    # The daemon's unprivileged user must reach the folders of each daemon.
    chmod 755 "$VARNOCT_SERVICE_DIR"
    bash "$varnoct_cupsd_tool" configure "$dir"
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    VARNOCT_SERVICE_PIDS+=($!)
    bash "$varnoct_cupsd_tool" queues "$dir" "$state"
    local upper=${state^^}
    export "VARNOCT_CUPS_$upper=$dir/cups.sock"
    export "VARNOCT_CUPS_OUT_$upper=$dir/out"
}

start_cupsd empty
start_cupsd nodefault
start_cupsd default
# The client reads no system-wide settings and names no printer of its own.
mkdir -p "$VARNOCT_SERVICE_DIR/cups-client"
echo "ServerName $VARNOCT_CUPS_DEFAULT" >"$VARNOCT_SERVICE_DIR/cups-client/client.conf"
export CUPS_SERVERROOT="$VARNOCT_SERVICE_DIR/cups-client"
export CUPS_SERVER="$VARNOCT_CUPS_DEFAULT"
unset PRINTER LPDEST
