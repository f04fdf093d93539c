#!/usr/bin/env bash
# qvnrpt, the event report generator: finds the log directory through the
# registry's LogPath, merges the weekly event files of the period and prints
# an event detail report and a downtime summary of the simulated logs.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"

simulate_logs
set_log_path "$LOGS/"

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
