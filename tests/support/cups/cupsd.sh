#!/usr/bin/env bash
# A private CUPS daemon in a folder of its own, in two steps around starting
# it, so that whoever starts the daemon knows its process id and can end it:
#
#   cupsd.sh configure DIR      the folders, the backend and the settings
#   cupsd -f -c DIR/etc/cupsd.conf -s DIR/etc/cups-files.conf
#   cupsd.sh queues DIR STATE   waits for DIR/cups.sock, then adds the queues
#
# STATE is empty (no queue), nodefault (queues, no default) or default (POS58
# the default). Every queue keeps its jobs as PDFs in DIR/out. Adding the
# queues again to a daemon that already has them changes nothing.
set -euo pipefail
# lpadmin lives in the system's folders, which a normal user's PATH does not name on Debian.
export PATH="$PATH:/usr/sbin:/sbin"
assets=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command=$1 dir=$2
sock="$dir/cups.sock"

configure() {
    mkdir -p "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" "$dir/bin/backend" "$dir/out"
    # Filters and backends run as the daemon's unprivileged user: they must
    # reach the spool and write the output folder (the caller opens the
    # folder that DIR lies in to them).
    chmod 755 "$dir" "$dir/bin" "$dir/bin/backend"
    chmod 1777 "$dir/out" "$dir/tmp"
    local part
    for part in filter daemon cgi-bin monitor notifier driver; do
        ln -sfn "/usr/lib/cups/$part" "$dir/bin/$part"
    done
    install -m 755 "$assets/varnoct-file" "$dir/bin/backend/varnoct-file"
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
}

# A roll printer like POS58 whose driver reports an unprintable rim on the
# left, in points, for its custom and its named sizes alike.
rimmed_roll() {
    local left=$1 ppd="$dir/etc/pos58-left-$1.ppd"
    sed -e "s/^\*HWMargins: .*/*HWMargins: $left 0 0 0/" \
        -e "s/^\(\*ImageableArea [^:]*: \"\)0 /\1$left /" "$assets/pos58.ppd" >"$ppd"
    echo "$ppd"
}

queues() {
    local state=$1 _
    for _ in $(seq 1 100); do
        [ -S "$sock" ] && lpstat -h "$sock" -r >/dev/null 2>&1 && break
        sleep 0.05
    done
    lpstat -h "$sock" -r >/dev/null 2>&1 || { echo "cupsd in $dir did not come up" >&2; exit 1; }
    [ "$state" = empty ] && return
    # lpadmin warns that PPD drivers are deprecated; the queues work all the same.
    lpadmin -h "$sock" -p POS58 -E -v "varnoct-file:$dir/out" -P "$assets/pos58.ppd" 2>/dev/null
    lpadmin -h "$sock" -p Office -E -v "varnoct-file:$dir/out" -P "$assets/office.ppd" 2>/dev/null
    # The same roll with a rim of 2.0 mm (5.67 pt) and of 4.23 mm (12 pt).
    lpadmin -h "$sock" -p POS58-2mm -E -v "varnoct-file:$dir/out" -P "$(rimmed_roll 5.67)" 2>/dev/null
    lpadmin -h "$sock" -p POS58-4mm -E -v "varnoct-file:$dir/out" -P "$(rimmed_roll 12)" 2>/dev/null
    if [ "$state" = default ]; then lpadmin -h "$sock" -d POS58; fi
}

case $command in
configure) configure ;;
queues) queues "$3" ;;
*) echo "usage: cupsd.sh configure DIR | queues DIR STATE" >&2; exit 2 ;;
esac
