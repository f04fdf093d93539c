#!/usr/bin/env bash
# PerfGraph's export formats: last month's daily report exported once in
# every format the engine writes (-x2 to -x18), each file kept under the
# number of its format; then the saved report (-x3) opened again for a
# period without any data and exported from its own rows. Runs after the
# PerfGraph part, whose installation, data and web directories it uses.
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
saved="$OUT/x3-qvnstatdaily.rpt"
echo "== the saved report opens again: PerfGraph -r$saved -s19900101 -e19900101 -x<n>"
echo "   (1990 has no data: the report runs from the rows saved in the file)"
for n in 10 3; do
  "$BIN/PerfGraph" -r"$saved" -s19900101 -e19900101 -x"$n" 2>"$OUT/messages" && code=0 || code=$?
  from_data="$OUT/x$n-qvnstatdaily.$([ "$n" = 3 ] && echo rpt || echo txt)"
  again="$WEB/Reports/x3-qvnstatdaily.$([ "$n" = 3 ] && echo rpt || echo txt)"
  if cmp -s "$again" "$from_data"; then
    printf '   -x%-3s exit %d  %s is byte for byte %s\n' "$n" "$code" "$(basename "$again")" "$(basename "$from_data")"
  else
    printf '   -x%-3s exit %d  %s differs from %s: %s\n' "$n" "$code" "$(basename "$again")" \
      "$(basename "$from_data")" "$(tail -1 "$OUT/messages" | tr '\n' ' ')"
  fi
done
echo "   the saved report, its rows part:"
sed -n '/^QVNROWS 1/,/^Row/p' "$saved" | sed 's/\t/ → /g; s/^/     /'
rm -f "$OUT/messages"
echo "   kept in $OUT"
