#!/usr/bin/env bash
# PerfGraph's CSV export (-x8, the comprehensive report per device and day)
# against the sqlite3 shell importing the same data file and grouping it per
# device and day, interleaved in one run: ROUNDS rounds of ours then the
# peer, medians of wall and CPU (user + sys) time and of peak memory, and
# their ratios. With BIG=1 it also measures PerfGraph's peak memory over a
# data file of about 50 million rows.
#
#   QVN_BIN=build/release/bin bench/reportengine/export_vs_sqlite3.sh
#   ROUNDS=7 DEVICES=100 MAPS=5 WEEKS=1 QVN_BIN=... bench/reportengine/export_vs_sqlite3.sh
#   BIG=1 QVN_BIN=... bench/reportengine/export_vs_sqlite3.sh      (needs about 7 GB in TMPDIR)
#
# The data comes from qvnsim (5 maps of 100 devices, one week, a poll every
# 5 minutes: 1,007,500 rows). Each PerfGraph run merges the weekly file into
# qvnstatdata.tab as a user's run does; the peer reads that merged file.
set -euo pipefail
BIN=$(cd "${QVN_BIN:-build/release/bin}" && pwd)
ROUNDS=${ROUNDS:-5}
MAPS=${MAPS:-5}
DEVICES=${DEVICES:-100}
WEEKS=${WEEKS:-1}
for tool in /usr/bin/time sqlite3 "$BIN/PerfGraph" "$BIN/qvnsim" "$BIN/qvnreg"; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/qvn-reportengine-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
export QVN_REGISTRY="$WORK/registry" QT_QPA_PLATFORM=offscreen
mkdir -p "$WORK/install" "$WORK/data" "$WORK/logs" "$WORK/web"
cp "$BIN"/reports/*.rpt "$WORK/install/"
reg() { "$BIN/qvnreg" add "$1" /v "$2" /d "$3" /f >/dev/null; }
reg 'HKLM\SOFTWARE\Keldane\Quorvane' INSTALLDIR "$WORK/install"
reg 'HKLM\SOFTWARE\Keldane\Quorvane\LogSettings' LogPath "$WORK/logs/"
reg 'HKCU\Software\ODBC\ODBC.INI\qvnstatdata' DefaultDir "$WORK/data"
reg 'HKLM\SOFTWARE\Keldane\Quorvane\Settings' WebDir "$WORK/web"

# simulate WEEKS MAPS DEVICES: the weekly statistics files from 20010304.
simulate() {
  rm -f "$WORK"/logs/ST-*.tab
  "$BIN/qvnsim" --dir "$WORK/logs" --start 20010304 --weeks "$1" --maps "$2" --devices "$3" --stats-only >/dev/null
}
END_DAY() { date -u -d "20010304 + $(( $1 * 7 - 1 )) days" +%Y%m%d; }

# measure LABEL COMMAND...: one run, "wall user sys maxrss_kB" appended to $WORK/LABEL.
measure() {
  local label=$1; shift
  /usr/bin/time -f '%e %U %S %M' -o "$WORK/time.out" "$@" >/dev/null 2>"$WORK/stderr.out" || {
    echo "$label failed:" >&2; cat "$WORK/stderr.out" >&2; exit 1; }
  tail -1 "$WORK/time.out" >>"$WORK/$label"
}

# median FILE COLUMN-EXPRESSION (awk) over the rounds.
median() {
  awk "{ print $2 }" "$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

simulate "$WEEKS" "$MAPS" "$DEVICES"
END=$(END_DAY "$WEEKS")
OURS=("$BIN/PerfGraph" -s20010304 "-e$END" -x8)
cat >"$WORK/peer.sql" <<'EOF'
CREATE TABLE s(DATE TEXT, TIME TEXT, MAPNAME TEXT, DEVICE TEXT, AVGRTT REAL, MAXRTT REAL, MINRTT REAL, MISSED INTEGER);
.mode tabs
.import qvnstatdata.tab s
.mode csv
SELECT DEVICE, DATE, round(avg(AVGRTT), 1), max(MAXRTT), min(MINRTT), round(avg(MISSED), 2), count(*),
       round(100 - avg(MISSED), 2)
  FROM s WHERE DATE >= :start AND DATE <= :end GROUP BY DEVICE, DATE ORDER BY DEVICE DESC, DATE DESC;
EOF
sed -i "s/:start/'20010304'/; s/:end/'$END'/" "$WORK/peer.sql"

# Warm-up and check: the same groups on both sides.
(cd "$WORK/install" && "${OURS[@]}" 2>/dev/null)
ROWS=$(wc -l <"$WORK/data/qvnstatdata.tab")
OUR_GROUPS=$(($(wc -l <"$WORK/web/Reports/qvnstatall.csv") - 1))
PEER_GROUPS=$(cd "$WORK/data" && sqlite3 -init /dev/null -batch :memory: ".read $WORK/peer.sql" | wc -l)
[ "$OUR_GROUPS" = "$PEER_GROUPS" ] || { echo "group counts differ: ours $OUR_GROUPS, peer $PEER_GROUPS" >&2; exit 1; }
echo "data: $ROWS rows ($MAPS maps x $DEVICES devices, $WEEKS week(s)), $OUR_GROUPS device-days; $ROUNDS rounds"
echo "ours: PerfGraph -s20010304 -e$END -x8 (merge + query + CSV export)"
echo "peer: sqlite3 .read peer.sql (.import into :memory:, GROUP BY DEVICE, DATE)"

for round in $(seq "$ROUNDS"); do
  (cd "$WORK/install" && measure ours "${OURS[@]}")
  (cd "$WORK/data" && measure peer sqlite3 -init /dev/null -batch :memory: ".read $WORK/peer.sql")
  (cd "$WORK/install" && measure pdf "$BIN/PerfGraph" -s20010304 "-e$END" -x2)
  printf 'round %d: ours %s | peer %s | ours PDF %s\n' "$round" "$(tail -1 "$WORK/ours")" \
    "$(tail -1 "$WORK/peer")" "$(tail -1 "$WORK/pdf")"
done

for label in ours peer pdf; do
  eval "${label}_wall=$(median "$WORK/$label" '$1')"
  eval "${label}_cpu=$(median "$WORK/$label" '$2 + $3')"
  eval "${label}_mem=$(median "$WORK/$label" '$4')"
done
printf '%-10s %8s %8s %10s\n' "median" "wall s" "cpu s" "peak MB"
for label in ours peer pdf; do
  eval "awk -v w=\$${label}_wall -v c=\$${label}_cpu -v m=\$${label}_mem 'BEGIN { printf \"%-10s %8.2f %8.2f %10.1f\\n\", \"$label\", w, c, m / 1024 }'"
done
awk -v ow="$ours_wall" -v pw="$peer_wall" -v oc="$ours_cpu" -v pc="$peer_cpu" -v om="$ours_mem" -v pm="$peer_mem" \
  'BEGIN { printf "ratio ours/peer: wall %.2f, cpu %.2f, peak memory %.2f (goal: time at most 1.0)\n", ow / pw, oc / pc, om / pm }'

if [ "${BIG:-0}" = 1 ]; then
  # About 50 million rows: 25 weeks of 10 maps of 100 devices.
  simulate 25 10 100
  END=$(END_DAY 25)
  rm -f "$WORK/data/qvnstatdata.tab" "$WORK/ours"
  (cd "$WORK/install" && measure ours "$BIN/PerfGraph" -s20010304 "-e$END" -x8)
  BIG_ROWS=$(wc -l <"$WORK/data/qvnstatdata.tab")
  read -r wall user sys mem <"$WORK/ours"
  awk -v r="$BIG_ROWS" -v w="$wall" -v c="$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" -v m="$mem" \
    'BEGIN { printf "big: %d rows, CSV export %.1f s wall, %.1f s cpu, peak memory %.1f MB (goal: at most 200 MB)\n", r, w, c, m / 1024 }'
fi
