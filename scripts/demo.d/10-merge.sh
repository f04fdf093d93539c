#!/usr/bin/env bash
# The monitor's weekly logs: qvnsim writes four weeks of simulated event and
# statistics files into $DEMO/logs, then the events of a period are merged
# into one file the way the report programs merge them before they read.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"

simulate_logs
(cd "$LOGS" && wc -l -- *.tab)
set_log_path "$LOGS/"

echo
echo "== the first statistics samples and events of the week of Sunday 11 March 2001"
head -n 3 "$LOGS/ST-2001-03-11.tab"
grep -P '\t(DOWN|UP|SVCDOWN|SVCUP|alert)\t' "$LOGS/EV-2001-03-11.tab" | sed -n '1,6p'

echo
echo "== merge the events of Wednesday 14 to Friday 23 March 2001"
echo "   (from the Sunday before the start, so the weeks of 11 and 18 March)"
"$BIN/qvnsim" --merge --dir "$LOGS" --prefix EV --from 20010314 --to 20010323 \
  --out "$DEMO/QVNEvent.log"
echo "   $(wc -l < "$DEMO/QVNEvent.log") lines, first dated $(head -c 8 "$DEMO/QVNEvent.log"), last dated $(tail -n 1 "$DEMO/QVNEvent.log" | cut -c1-8)"
