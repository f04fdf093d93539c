#!/bin/sh
# qvnrpt's detail report and downtime summary on a large event log against
# `wc -l` on the same file, run interleaved in one script, several rounds,
# medians. The log is written by evgen.c (beside this script): LINES lines
# over a year, SHARE percent of them on the reported map Main.qvm, whose
# devices are 1,000 in one log and 100 in the other (the rest on nine other
# maps of 9,000 devices), so the two show whether the time grows with the
# devices.
#
#   QVN_BIN=build/release/bin bench/eventrpt/qvnrpt_vs_wc.sh
#
# Settings: QVN_BIN (the built programs), LINES (10000000), SHARE (10),
# ROUNDS (3). (With many more lines per device than that, a device's
# service outages overflow the summary's service list, which ends the page
# at that device with exit code 1; the script shows exit codes other than 0.)
# Prints per run the median wall time and CPU time (user + system) in
# seconds and the peak resident memory in MB, then the ratios.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${QVN_BIN:-build/release/bin}" && pwd)
lines=${LINES:-10000000}
rounds=${ROUNDS:-3}
share=${SHARE:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/qvnrpt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

gcc -O2 -o "$work/evgen" "$here/evgen.c"
for devices in 1000 100; do
    "$work/evgen" -n "$lines" -d "$devices" -s "$share" > "$work/ev$devices.log"
done
echo "logs: $lines lines each, $(du -m "$work/ev1000.log" | cut -f1) MB;" \
    "$share% of them on map Main.qvm of 1000 and of 100 devices"

# measure LABEL COMMAND...: one run, its wall, user, system seconds and peak KB.
measure() {
    label=$1
    shift
    TMPDIR=$work /usr/bin/time -f "$label %e %U %S %M" -a -o "$work/times" "$@" > /dev/null ||
        echo "$label: exit code $?"
}
for round in $(seq "$rounds"); do
    for devices in 1000 100; do
        log=$work/ev$devices.log
        measure "wc-l/$devices" wc -l "$log"
        measure "detail/$devices" "$bin/qvnrpt" -mMain.qvm "-l$log" -rdetail -e20011231
        measure "wc-l/$devices" wc -l "$log"
        measure "summary/$devices" "$bin/qvnrpt" -mMain.qvm "-l$log" -rsummary -e20011231
    done
done

# median FIELD LABEL: the median of one column over the runs of a label.
median() {
    awk -v label="$2" -v field="$1" '$1 == label {
        if (field == "cpu") print $3 + $4; else if (field == "wall") print $2; else print $5 }' \
        "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-16s %8s %8s %8s\n' run wall cpu peakMB
for label in wc-l/1000 detail/1000 summary/1000 wc-l/100 detail/100 summary/100; do
    printf '%-16s %8.2f %8.2f %8.1f\n' "$label" "$(median wall "$label")" \
        "$(median cpu "$label")" "$(echo "$(median mem "$label") / 1024" | bc -l)"
done
ratio() { echo "scale=2; $1 / $2" | bc -l; }
for report in detail summary; do
    for devices in 1000 100; do
        echo "$report/$devices vs wc -l: wall x$(ratio "$(median wall "$report/$devices")" \
            "$(median wall "wc-l/$devices")"), cpu x$(ratio "$(median cpu "$report/$devices")" \
            "$(median cpu "wc-l/$devices")")"
    done
    echo "$report 1000 vs 100 devices: wall x$(ratio "$(median wall "$report/1000")" \
        "$(median wall "$report/100")"), cpu x$(ratio "$(median cpu "$report/1000")" \
        "$(median cpu "$report/100")")"
done
