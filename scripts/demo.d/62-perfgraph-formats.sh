#!/usr/bin/env bash
# PerfGraph's export formats: last month's daily report exported once in
# every format the engine writes (-x2 to -x18), each file kept under the
# number of its format. Runs after the PerfGraph part, whose installation,
# data and web directories it uses.
set -euo pipefail
source "$SRC/scripts/demo-lib.sh"
INSTALL="$DEMO/perfgraph"
WEB="$DEMO/web"
OUT="$DEMO/formats"
mkdir -p "$OUT"
cd "$INSTALL"
echo "== PerfGraph -rqvnstatdaily.rpt -s20010304 -e20010331 -x<n>, for every export format"
for n in $(seq 2 18); do
  before=$(date +%s.%N)
  "$BIN/PerfGraph" -rqvnstatdaily.rpt -s20010304 -e20010331 -oascend -x"$n" 2>"$OUT/messages" && code=0 || code=$?
  # The file this run wrote: the newest one under Reports.
  file=$(find "$WEB/Reports" -maxdepth 1 -type f -newermt "@$before" -printf '%T@ %p\n' | sort -n | tail -1 | cut -d' ' -f2-)
  if [ -n "$file" ]; then
    cp "$file" "$OUT/x$n-$(basename "$file")"
    printf '   -x%-3s exit %d  %8d bytes  %s\n' "$n" "$code" "$(stat -c %s "$file")" "$(basename "$file")"
  else
    printf '   -x%-3s exit %d  no file: %s\n' "$n" "$code" "$(tail -1 "$OUT/messages" | tr '\n' ' ')"
  fi
done
rm -f "$OUT/messages"
echo "   kept in $OUT"
