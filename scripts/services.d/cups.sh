# Private CUPS daemons for the printing tests, sourced by services.sh.
#
# Three daemons stand for the three states a counter PC can be in, so tests can
# pick one by pointing the CUPS client at its socket and never race each other:
#   VARNOCT_CUPS_EMPTY      no printer installed
#   VARNOCT_CUPS_NODEFAULT  printers installed, none of them the default
#   VARNOCT_CUPS_DEFAULT    printers installed, POS58 the default
# Each has two queues (none in the empty one): POS58, whose PPD lists custom
# page sizes (a 58 mm roll), and Office, sheet sizes only with an unprintable
# rim. Both keep every job as a PDF in VARNOCT_CUPS_OUT_<STATE> (job-ID.pdf and
# job-ID.info). The client starts on the "default" daemon (CUPS_SERVER).

varnoct_cups_assets=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/print/cups" && pwd)
# cupsd and lpadmin live in the system's folders, which a normal user's PATH
# does not name on Debian.
export PATH="$PATH:/usr/sbin:/sbin"

start_cupsd() {
    local state=$1 dir sock
    dir="$VARNOCT_SERVICE_DIR/cups-$state"
    sock="$dir/cups.sock"
    mkdir -p "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" \
        "$dir/bin/backend" "$dir/out"
    # Filters and backends run as the daemon's unprivileged user: they must
    # reach the spool and write the output folder.
    chmod 755 "$VARNOCT_SERVICE_DIR" "$dir" "$dir/bin" "$dir/bin/backend"
    chmod 1777 "$dir/out" "$dir/tmp"
    local part
    for part in filter daemon cgi-bin monitor notifier driver; do
        ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
    done
    install -m 755 "$varnoct_cups_assets/varnoct-file" "$dir/bin/backend/varnoct-file"
    cat >"$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
ServerBin $dir/bin
RequestRoot $dir/spool
TempDir $dir/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/printcap
SystemGroup root lpadmin $(id -gn)
CONF
    cat >"$dir/etc/cupsd.conf" <<CONF
Listen $sock
LogLevel info
Browsing No
BrowseLocalProtocols none
DefaultShared No
WebInterface No
PreserveJobHistory Yes
MaxJobs 0
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
    Allow all
  </Limit>
</Policy>
CONF
    cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    VARNOCT_SERVICE_PIDS+=($!)
    local _
    for _ in $(seq 1 100); do
        [ -S "$sock" ] && lpstat -h "$sock" -r >/dev/null 2>&1 && break
        sleep 0.05
    done
    if [ "$state" != empty ]; then
        # lpadmin warns that PPD drivers are deprecated; the queues work all the same.
        lpadmin -h "$sock" -p POS58 -E -v "varnoct-file:$dir/out" -P "$varnoct_cups_assets/pos58.ppd" 2>/dev/null
        lpadmin -h "$sock" -p Office -E -v "varnoct-file:$dir/out" -P "$varnoct_cups_assets/office.ppd" 2>/dev/null
    fi
    [ "$state" = default ] && lpadmin -h "$sock" -d POS58
    local upper=${state^^}
    export "VARNOCT_CUPS_$upper=$sock"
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
