#!/usr/bin/env bash
# QVNSyslog against rsyslog on loopback, in one run, the receivers
# interleaved round by round (the machine is shared: only ratios of the same
# minutes count). Drives the peers' run_syslog.sh (generator on CPU 0,
# receiver with all its threads on CPU 1, 100-byte datagrams) and prints the
# medians and the ratios ours / rsyslog (of the medians, and the median of
# each round's ratio) of:
#   - full speed: lines per second written, 500,000 datagrams sent flat out,
#     against rsyslog writing once per message (rsyslog-strict); also the
#     receiver's CPU time (user + sys, all its threads) per line written;
#   - the highest loss-free rate over 200,000 smoothly paced datagrams,
#     against rsyslog-strict with a 4 MiB receive queue.
# Ours runs three ways: with the terminal view (standard output to
# /dev/null), with its window on a private Xvfb server, and as a service
# (NOTIFY_SOCKET set, a small reader playing the service manager). Ours asks
# for its default 8 MiB receive queue.
#
#   bench/syslog/receiver_vs_rsyslog.sh [ROUNDS]        (default 3)
#
# Environment: QVN_BIN (default build/release/bin of this checkout), PEERS
# (the peers' folder, default ../shared/bench/peers beside the checkout),
# PORT (default 5614), FULL_N (500000), SEARCH_N (200000), SEARCH_HI
# (400000), ONLY="full" or "search" to run one half. Needs root (run_syslog.sh
# uses nice -15), rsyslog, Xvfb and python3.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
ROUNDS=${1:-3}
QVN_BIN=$(cd "${QVN_BIN:-$ROOT/build/release/bin}" && pwd)
PEERS=${PEERS:-$ROOT/../shared/bench/peers}
RUN=$PEERS/run_syslog.sh
export PORT=${PORT:-5614}
export PEERS_BIN=${PEERS_BIN:-${TMPDIR:-/tmp}/qvnsyslog-bench-peers}
FULL_N=${FULL_N:-500000}
SEARCH_N=${SEARCH_N:-200000}
SEARCH_HI=${SEARCH_HI:-400000}
ONLY=${ONLY:-}

[[ -x $QVN_BIN/QVNSyslog ]] || { echo "no QVNSyslog in $QVN_BIN (build the release first)" >&2; exit 2; }
[[ -x $RUN ]] || { echo "no run_syslog.sh in $PEERS" >&2; exit 2; }

WORK=$(mktemp -d)
XPID=""
cleanup() {
    [[ -n $XPID ]] && kill "$XPID" 2>/dev/null && wait "$XPID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
RESULTS=$WORK/results.txt
: >"$RESULTS"

# A private X server for the window.
for d in $(seq 90 130); do
    [[ -e /tmp/.X11-unix/X$d || -e /tmp/.X$d-lock ]] && continue
    Xvfb ":$d" -nolisten tcp -screen 0 1280x1024x24 >"$WORK/xvfb.log" 2>&1 &
    XPID=$!
    DISPLAY_NUM=:$d
    break
done
[[ -n $XPID ]] || { echo "no free X display number" >&2; exit 2; }
for _ in $(seq 1 100); do [[ -e /tmp/.X11-unix/X${DISPLAY_NUM#:} ]] && break; sleep 0.05; done

# The service: QVNSyslog started the way systemd starts a notify service. A
# reader drains the notification socket (and ends with the receiver); exec
# keeps the receiver's PID the one run_syslog.sh stops.
mkdir -p "$WORK/service-bin"
cat >"$WORK/service-bin/QVNSyslog" <<WRAP
#!/bin/sh
sock=\$(mktemp -u "$WORK/notify.XXXXXX")
python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
s.settimeout(0.5)
parent = os.getppid()
open(sys.argv[1] + ".ready", "w").close()
while os.getppid() == parent:
    try:
        s.recv(4096)
    except socket.timeout:
        pass
os.unlink(sys.argv[1])
' "\$sock" &
while [ ! -e "\$sock.ready" ]; do sleep 0.02; done
NOTIFY_SOCKET=\$sock exec "$QVN_BIN/QVNSyslog" "\$@"
WRAP
chmod +x "$WORK/service-bin/QVNSyslog"

# run LABEL RECV BIN ARGS...: one run_syslog.sh call; its result lines are
# kept with our label.
run() {
    local label=$1 recv=$2 bin=$3
    shift 3
    env QVN_BIN="$bin" QVN_DISPLAY="$DISPLAY_NUM" LABEL="" "$RUN" "$@" 2>>"$WORK/errors.log" |
        grep -E '^recv=|search result' | sed "s/^/$label /" | tee -a "$RESULTS"
}
# The four receivers, as label, run_syslog receiver, QVN_BIN, extra env.
receivers() {
    echo "rsyslog rsyslog-strict $QVN_BIN"
    echo "qvn-terminal qvn $QVN_BIN"
    echo "qvn-window qvn-window $QVN_BIN"
    echo "qvn-service qvn $WORK/service-bin"
}

echo "# $(date -u +%FT%TZ) $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg), rounds=$ROUNDS, QVNSyslog from $QVN_BIN"
for round in $(seq 1 "$ROUNDS"); do
    if [[ $ONLY != search ]]; then
        while read -r label recv bin; do
            run "$label" "$recv" "$bin" one "$recv" 0 "$FULL_N" 100
        done < <(receivers)
    fi
    if [[ $ONLY != full ]]; then
        while read -r label recv bin; do
            if [[ $label == rsyslog ]]; then
                RSYSLOG_INPUT_OPTS='rcvbufSize="4m"' GENSPIN=1 \
                    run "$label" "$recv" "$bin" search "$recv" "$SEARCH_N" 100 20000 "$SEARCH_HI"
            else
                GENSPIN=1 run "$label" "$recv" "$bin" search "$recv" "$SEARCH_N" 100 20000 "$SEARCH_HI"
            fi
        done < <(receivers)
    fi
done

# Medians and ratios.
python3 - "$RESULTS" <<'PY'
import re, statistics, sys
full, cpu, lost, search = {}, {}, {}, {}
for line in open(sys.argv[1]):
    label = line.split()[0]
    if "search result" in line:
        search.setdefault(label, []).append(int(re.search(r"zero_loss_rate=(\d+)", line).group(1)))
    elif "target_rate=0 " in line and " | " in line:
        kv = dict(re.findall(r"(\w+)=([-\d.]+)", line))
        full.setdefault(label, []).append(float(kv["thr_msg_s"]))
        lines = float(kv["unique"])
        cpu.setdefault(label, []).append(1e6 * float(kv["recv_cpu_s"]) / lines if lines else float("nan"))
        lost.setdefault(label, []).append(float(kv["loss_pct"]))
med = lambda v: statistics.median(v) if v else float("nan")
ours = ["qvn-terminal", "qvn-window", "qvn-service"]
# Ratio of the medians, and the median of the ratios of each round (ours and
# rsyslog run in the same minutes there).
def ratios(table, label):
    peer = table.get("rsyslog", [])
    whole = med(table[label]) / med(peer) if peer else float("nan")
    rounds = [a / b for a, b in zip(table[label], peer) if b]
    return whole, med(rounds)
if full:
    print("\nfull speed (500,000 datagrams flat out), medians; CPU = receiver user+sys per line written")
    print(f"{'receiver':14} {'lines/s':>9} {'loss %':>7} {'CPU us':>7} {'ratio':>7} {'per round':>10} {'CPU ratio':>10}")
    for label in ["rsyslog"] + ours:
        if label not in full: continue
        r, rr = ratios(full, label)
        c = med(cpu[label]) / med(cpu["rsyslog"]) if "rsyslog" in cpu else float("nan")
        print(f"{label:14} {med(full[label]):9.0f} {med(lost[label]):7.2f} {med(cpu[label]):7.2f} {r:7.2f} {rr:10.2f} {c:10.2f}")
    print("  (runs: " + "; ".join(f"{k} {', '.join(f'{x:.0f}' for x in v)}" for k, v in full.items()) + ")")
if search:
    print("\nhighest loss-free rate (200,000 datagrams, smooth pacing), medians; rsyslog with a 4 MiB queue")
    print(f"{'receiver':14} {'rate/s':>9} {'ratio':>7} {'per round':>10}")
    for label in ["rsyslog"] + ours:
        if label not in search: continue
        r, rr = ratios(search, label)
        print(f"{label:14} {med(search[label]):9.0f} {r:7.2f} {rr:10.2f}")
    print("  (runs: " + "; ".join(f"{k} {', '.join(str(x) for x in v)}" for k, v in search.items()) + ")")
PY
