#!/usr/bin/env bash
# qvnstat, the performance report generator: finds the log directory through
# the registry's LogPath, merges the weekly statistics files of the period and
# prints a daily and a day-of-week report of the simulated samples.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"

simulate_logs
set_log_path "$LOGS/"

echo
echo "== qvnstat -mMain -drouter -s20010312 -e20010316   (daily report of the routers of map Main)"
"$BIN/qvnstat" -mMain -drouter -s20010312 -e20010316
echo "   exit code $?; merged into $(ls "$LOGS"/qvnstatdata.tab)"

echo
echo "== qvnstat -mSite2 \"-tSite 2\" -d'(switch|server)' -s20010304 -e20010331 -rdow -odescend"
echo "   (day of the week over four weeks, switches and servers of map Site2, names descending)"
"$BIN/qvnstat" -mSite2 "-tSite 2" '-d(switch|server)' -s20010304 -e20010331 -rdow -odescend
echo "   exit code $?"

echo
echo "== qvnstat -mNoSuch -s20010304 -e20010310   (no samples is a failure: exit code 1)"
"$BIN/qvnstat" -mNoSuch -s20010304 -e20010310 && code=0 || code=$?
echo "   exit code $code"
