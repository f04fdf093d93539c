#!/bin/sh
# The merge of a year of weekly event files (LogFileSet, run through
# `qvnsim --merge` as the report programs merge) against `cat` of the same
# files into one, interleaved in one script, several rounds, medians. The
# weekly files are cut from a log written by bench/eventrpt/evgen.c.
#
#   QVN_BIN=build/release/bin bench/monlog/merge_vs_cat.sh
#
# Settings: QVN_BIN (the built programs), LINES (10000000: about 750 MB in
# 52 weekly files), ROUNDS (5). Prints the median wall and CPU (user +
# system) seconds and peak resident MB of each, the ratios, and whether the
# merged file equals cat's.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bin=$(cd "${QVN_BIN:-build/release/bin}" && pwd)
lines=${LINES:-10000000}
rounds=${ROUNDS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/merge-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

gcc -O2 -o "$work/evgen" "$here/../eventrpt/evgen.c"
mkdir "$work/logs"
"$work/evgen" -n "$lines" -d 1000 > "$work/year.log"
split -n l/52 -d -a 2 "$work/year.log" "$work/logs/part"
rm "$work/year.log"
# Week n of 2001 starts on Sunday 7 January + 7n days.
week=0
for part in "$work"/logs/part*; do
    sunday=$(date -u -d "2001-01-07 +$((week * 7)) days" +%Y-%m-%d)
    mv "$part" "$work/logs/EV-$sunday.tab"
    week=$((week + 1))
done
echo "weekly files: $(ls "$work/logs" | wc -l), $(du -sm "$work/logs" | cut -f1) MB"

measure() {
    label=$1
    shift
    /usr/bin/time -f "$label %e %U %S %M" -a -o "$work/times" "$@" > /dev/null
}
for round in $(seq "$rounds"); do
    rm -f "$work/cat.tab" "$work/merged.tab"
    measure cat sh -c "cat '$work'/logs/EV-*.tab > '$work/cat.tab'"
    measure merge "$bin/qvnsim" --merge --dir "$work/logs" --prefix EV --from 20010107 \
        --to 20011231 --out "$work/merged.tab"
done
if cmp -s "$work/cat.tab" "$work/merged.tab"; then same=yes; else same=NO; fi

median() {
    awk -v label="$2" -v field="$1" '$1 == label {
        if (field == "cpu") print $3 + $4; else if (field == "wall") print $2; else print $5 }' \
        "$work/times" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
printf '%-8s %8s %8s %8s\n' run wall cpu peakMB
for label in cat merge; do
    printf '%-8s %8.2f %8.2f %8.1f\n' "$label" "$(median wall "$label")" "$(median cpu "$label")" \
        "$(echo "$(median mem "$label") / 1024" | bc -l)"
done
echo "merge vs cat: wall x$(echo "scale=2; $(median wall merge) / $(median wall cat)" | bc -l)," \
    "cpu x$(echo "scale=2; $(median cpu merge) / $(median cpu cat)" | bc -l); merged file equals cat's: $same"
