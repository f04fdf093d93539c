#!/usr/bin/env bash
# qvnrpt, the event report generator: finds the log directory through the
# registry's LogPath, merges the weekly event files of the period and prints
# an event detail report and a downtime summary of the simulated logs.
set -euo pipefail
LOGS="$DEMO/logs"

if ! ls "$LOGS"/EV-*.tab >/dev/null 2>&1; then
  echo "== qvnsim writes four weeks of the monitor's event log into $LOGS"
  "$BIN/qvnsim" --dir "$LOGS" --start 20010304 --weeks 4 --maps 2 --devices 6 --seed 7 \
    --outage-rate 0.003 --events-only >/dev/null
fi

echo "== LogPath in HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings is $LOGS/"
if [ -x "$BIN/qvnreg" ]; then
  "$BIN/qvnreg" add 'HKLM\SOFTWARE\Keldane\Quorvane\LogSettings' /v LogPath /d "$LOGS/" /f >/dev/null
else
  hive="$QVN_REGISTRY/system.reg"
  escaped=$(printf '%s/' "$LOGS" | sed 's/\\/\\\\/g; s/"/\\"/g')
  [ -s "$hive" ] || printf 'Windows Registry Editor Version 5.00\n' > "$hive"
  printf '\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Keldane\\Quorvane\\LogSettings]\n"LogPath"="%s"\n' \
    "$escaped" >> "$hive"
fi

echo
echo "== qvnrpt -mMain.qvm -s20010312 -e20010314   (event detail report, devices by name)"
"$BIN/qvnrpt" -mMain.qvm -s20010312 -e20010314
echo "   exit code $?; merged into $(ls "$LOGS"/QVNEvent.log)"

echo
echo "== qvnrpt -mMain.qvm \"-tMain site\" -s20010304 -e20010331 -rsummary -oscore"
echo "   (downtime summary of four weeks, devices by polls missed)"
"$BIN/qvnrpt" -mMain.qvm "-tMain site" -s20010304 -e20010331 -rsummary -oscore
echo "   exit code $?"

echo
echo "== qvnrpt -mNoSuch.qvm   (a map without events is a failure: exit code 1)"
"$BIN/qvnrpt" -mNoSuch.qvm -s20010304 -e20010310 && code=0 || code=$?
echo "   exit code $code"
