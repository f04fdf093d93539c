#!/usr/bin/env bash
# PerfGraph, the performance-graph front end: finds its installation, data
# source and web directories through the registry, merges the simulated
# weekly statistics files and exports the comprehensive report as HTML and
# as PDF through the report engine.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"
INSTALL="$DEMO/perfgraph"
DATA="$DEMO/perfgraph-data"
WEB="$DEMO/web"
mkdir -p "$INSTALL" "$DATA"
cp "$BIN"/reports/*.rpt "$INSTALL/"

simulate_logs

echo "== registry: INSTALLDIR=$INSTALL, LogPath=$LOGS/, DefaultDir=$DATA, WebDir=$WEB"
set_value 'HKLM\SOFTWARE\Keldane\Quorvane' INSTALLDIR "$INSTALL"
set_value 'HKLM\SOFTWARE\Keldane\Quorvane\LogSettings' LogPath "$LOGS/"
set_value 'HKCU\Software\ODBC\ODBC.INI\qvnstatdata' DefaultDir "$DATA"
set_value 'HKLM\SOFTWARE\Keldane\Quorvane\Settings' WebDir "$WEB"

cd "$INSTALL"
echo
echo "== PerfGraph -rqvnstatall.rpt -s20010304 -e20010331 -oascend -x1   (comprehensive report, HTML)"
"$BIN/PerfGraph" -rqvnstatall.rpt -s20010304 -e20010331 -oascend -x1 2>/dev/null && code=0 || code=$?
echo "   exit code $code"

echo
echo "== PerfGraph -rqvnstatall.rpt -s20010304 -e20010331 -oascend -x2   (the same as PDF)"
"$BIN/PerfGraph" -rqvnstatall.rpt -s20010304 -e20010331 -oascend -x2 2>/dev/null && code=0 || code=$?
echo "   exit code $code"

echo
echo "== a named job: the daily line chart of map Main as HTML"
cat >> "$INSTALL/perfgraph.ini" <<'INI'

[DailyMain]
ARGS=-rqvnstatdaily.rpt -oascend -s20010312 -e20010318 -x1
QUERY={_.MAPNAME} like ["Main.qvm"]
DESCRIPTION=One week of map Main
INI
"$BIN/PerfGraph" DailyMain 2>/dev/null && code=0 || code=$?
echo "   PerfGraph DailyMain: exit code $code"

echo
echo "== the job file"
cat "$INSTALL/perfgraph.ini"
echo
echo "== the exports"
find "$WEB" -type f | sort | while read -r f; do printf '   %8d  %s\n' "$(stat -c %s "$f")" "$f"; done
if command -v pdftotext >/dev/null; then
  echo
  echo "== the PDF's first lines (pdftotext)"
  pdftotext -layout -l 1 "$WEB/Reports/qvnstatall.pdf" - | sed -n '1,12p'
fi
[ -f "$INSTALL/perfgraph.out" ] && { echo "== perfgraph.out:"; cat "$INSTALL/perfgraph.out"; }
true
