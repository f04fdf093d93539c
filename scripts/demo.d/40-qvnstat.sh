#!/usr/bin/env bash
# qvnstat, the performance report generator: finds the log directory through
# the registry's LogPath, merges the weekly statistics files of the period and
# prints a daily and a day-of-week report of the simulated samples.
set -euo pipefail
LOGS="$DEMO/logs"

if ! ls "$LOGS"/ST-*.tab >/dev/null 2>&1; then
  echo "== qvnsim writes four weeks of the monitor's statistics log into $LOGS"
  "$BIN/qvnsim" --dir "$LOGS" --start 20010304 --weeks 4 --maps 2 --devices 6 --seed 7 \
    --outage-rate 0.003 --stats-only >/dev/null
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
