#!/usr/bin/env bash
# QVNSyslog: the receiver on a free port, a few messages from logger, and
# the week's file with its CR LF line ends.
set -euo pipefail
: "${BIN:?}" "${DEMO:?}" "${QVN_REGISTRY:?}"

logs="$DEMO/syslog-logs"
# A registry of its own, so the LogPath of the other parts stays as it is.
export QVN_REGISTRY="$DEMO/syslog-registry"
mkdir -p "$logs" "$QVN_REGISTRY"
port=$(python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

echo "Settings: SyslogPort=$port, LogPath=$logs"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"SyslogPort"="%s"\n"LogPath"="%s"\n' \
  "$port" "$logs" > "$QVN_REGISTRY/system.reg"

echo "Starting QVNSyslog without a display (its view is this terminal):"
DISPLAY= WAYLAND_DISPLAY= "$BIN/QVNSyslog" > "$DEMO/syslog-view.txt" 2>&1 &
receiver=$!
trap 'kill "$receiver" 2>/dev/null || true; wait "$receiver" 2>/dev/null || true' EXIT

# Wait until the receiver takes datagrams.
for _ in $(seq 1 100); do
  logger -n 127.0.0.1 -P "$port" -d -t demo "receiver ready?"
  sleep 0.1
  grep -q 'receiver ready' "$DEMO/syslog-view.txt" 2>/dev/null && break
done

logger -n 127.0.0.1 -P "$port" -d -t router --rfc3164 "link up on port 7"
logger -n 127.0.0.1 -P "$port" -d -t switch "fan speed high"
logger -n 127.0.0.1 -P "$port" -d -t raw "$(printf 'two\r\nlines and an \033[31mescape\033[0m')"
sleep 0.5

kill "$receiver"
wait "$receiver" 2>/dev/null || true
trap - EXIT

echo
echo "The receiver's view:"
cat "$DEMO/syslog-view.txt"
echo
for f in "$logs"/SL-*.tab; do
  echo "The week's file $(basename "$f") (cat -A: ^I tab, ^M\$ CR LF):"
  cat -A "$f"
done
