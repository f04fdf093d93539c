#!/bin/bash
# qvnstat at the size of a real network, against what a user would run
# instead: the daily, day-of-week and export runs over a 10M-line
# statistics log (2,000 devices, 90 days), with 900 and with 100 devices
# selected, interleaved with the mawk daily-average script and `wc -l` on
# the same file. Prints medians of wall and CPU (user+sys) seconds, the
# ratios and the peak memory.
#
# usage: bench/statrpt/run_stats_bench.sh [ROUNDS]      (default 5)
#   QVNSTAT   the program (default: build/release/bin/qvnstat of this checkout)
#   PEERS     the peers folder (default: ../shared/bench/peers beside the checkout)
#   LINES     lines of the log (default 10000000)
#   BENCH_DIR where the generator and the log go (default: a new folder in $TMPDIR, removed at the end)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
rounds=${1:-5}
qvnstat=${QVNSTAT:-$checkout/build/release/bin/qvnstat}
peers=${PEERS:-$checkout/../shared/bench/peers}
lines=${LINES:-10000000}

for tool in mawk wc gcc /usr/bin/time; do
    command -v "$tool" > /dev/null || { echo "missing: $tool" >&2; exit 2; }
done
[ -x "$qvnstat" ] || { echo "missing: $qvnstat (build the release preset, or set QVNSTAT)" >&2; exit 2; }

if [ -n "${BENCH_DIR:-}" ]; then
    work=$BENCH_DIR
    mkdir -p "$work"
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/qvnstat-bench.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

gcc -O2 -o "$work/statgen" "$peers/statgen.c"
log=$work/stat.tab
if [ ! -s "$log" ]; then
    "$work/statgen" -d 2000 -D 90 -n "$lines" > "$log"
fi
cat "$log" > /dev/null  # into the page cache, for every run alike

# One timed run: appends "label wall cpu peakKiB" to the results. The
# shell's own timing gives milliseconds (GNU time's are hundredths, 4 % of
# a run of a quarter second); GNU time gives the peak memory.
results=$work/results.txt
: > "$results"
measure() {
    local label=$1
    shift
    local TIMEFORMAT="%3R %3U %3S"
    { time /usr/bin/time -f "%M" -o "$work/memory.txt" "$@" > /dev/null 2> "$work/stderr.txt"; } 2> "$work/one.txt"
    awk -v label="$label" -v peak="$(cat "$work/memory.txt")" \
        '{ printf "%s %s %.3f %s\n", label, $1, $2 + $3, peak }' "$work/one.txt" >> "$results"
}

runs=(daily900 dow900 export900 daily100 dow100 export100)
run_ours() {
    case $1 in
    daily900) measure "$1" "$qvnstat" "-l$log" -mMap0 -rdetail ;;
    dow900) measure "$1" "$qvnstat" "-l$log" -mMap0 -rdow ;;
    export900) measure "$1" "$qvnstat" "-l$log" -mMap0 -rexport ;;
    daily100) measure "$1" "$qvnstat" "-l$log" -mMap01 -rdetail ;;
    dow100) measure "$1" "$qvnstat" "-l$log" -mMap01 -rdow ;;
    export100) measure "$1" "$qvnstat" "-l$log" -mMap01 -rexport ;;
    esac
}

for round in $(seq "$rounds"); do
    echo "round $round of $rounds" >&2
    measure wc wc -l "$log"
    for run in "${runs[@]}"; do
        run_ours "$run"
        measure wc wc -l "$log"
    done
    measure mawk mawk -f "$peers/daily_avg.awk" "$log"
done

# Medians per label, then the ratios.
awk -v lines="$lines" '
function median(list, n,    sorted, i, j, t) {
    for (i = 1; i <= n; i++) sorted[i] = list[i]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (sorted[j] < sorted[i]) { t = sorted[i]; sorted[i] = sorted[j]; sorted[j] = t }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
}
{
    n[$1]++; wall[$1, n[$1]] = $2; cpu[$1, n[$1]] = $3
    if ($4 > peak[$1]) peak[$1] = $4
}
END {
    for (label in n) {
        for (i = 1; i <= n[label]; i++) { w[i] = wall[label, i]; c[i] = cpu[label, i] }
        mw[label] = median(w, n[label]); mc[label] = median(c, n[label])
    }
    printf "%d-line log; medians of %d runs (wc: %d runs)\n", lines, n["mawk"], n["wc"]
    printf "%-10s %8s %8s %10s %10s %10s %10s %9s\n", "run", "wall s", "cpu s", "wall/mawk", "cpu/mawk", "wall/wc", "cpu/wc", "peak MiB"
    split("daily900 dow900 export900 daily100 dow100 export100 mawk wc", order, " ")
    for (k = 1; k <= 8; k++) {
        label = order[k]
        printf "%-10s %8.3f %8.3f %10.3f %10.3f %10.2f %10.2f %9.1f\n", label, mw[label], mc[label],
            mw[label] / mw["mawk"], mc[label] / mc["mawk"], mw[label] / mw["wc"], mc[label] / mc["wc"], peak[label] / 1024
    }
    printf "900 / 100 devices (wall, cpu): daily %.2f %.2f  dow %.2f %.2f  export %.2f %.2f\n",
        mw["daily900"] / mw["daily100"], mc["daily900"] / mc["daily100"],
        mw["dow900"] / mw["dow100"], mc["dow900"] / mc["dow100"],
        mw["export900"] / mw["export100"], mc["export900"] / mc["export100"]
}' "$results"
