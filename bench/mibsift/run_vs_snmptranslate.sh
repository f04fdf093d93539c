#!/bin/bash
# mibsift against snmptranslate (Debian's snmp package) over the same MIB
# folders: a first mibsift run (no data files) over the masks in the order
# given, and `snmptranslate -Tz -m ALL -M <the folders>` over the same
# folders, interleaved for several rounds. Prints per round the wall and CPU
# (user+sys) seconds and peak memory of both, then the medians and the
# ratios ours/snmptranslate.
#
#   bench/mibsift/run_vs_snmptranslate.sh [-n rounds] [-b mibsift] [-m mibs] [set]
#
# set: v1 (default) = netsnmp/*.txt then cisco-v1/*.my; v2 = netsnmp/*.txt
# then cisco-v2/*.my (snmptranslate is given cisco-v2 first, as it reads the
# vendor's copies of shared modules before the free suite's); netsnmp =
# netsnmp/*.txt alone.
set -euo pipefail

rounds=7
here=$(cd "$(dirname "$0")" && pwd)
bin=$here/../../build/release/bin/mibsift
mibs=$here/../../../shared/mibs
while getopts "n:b:m:" opt; do
    case $opt in
        n) rounds=$OPTARG ;;
        b) bin=$OPTARG ;;
        m) mibs=$OPTARG ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
set=${1:-v1}
bin=$(realpath "$bin")
mibs=$(realpath "$mibs")
case $set in
    v1) masks=("$mibs/netsnmp/*.txt" "$mibs/cisco-v1/*.my"); dirs=$mibs/cisco-v1:$mibs/netsnmp ;;
    v2) masks=("$mibs/netsnmp/*.txt" "$mibs/cisco-v2/*.my"); dirs=$mibs/cisco-v2:$mibs/netsnmp ;;
    netsnmp) masks=("$mibs/netsnmp/*.txt"); dirs=$mibs/netsnmp ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
esac
command -v snmptranslate > /dev/null || { echo "snmptranslate is missing (apt-get install snmp)" >&2; exit 2; }
[ -x "$bin" ] || { echo "no mibsift at $bin" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# One timed run: "wall user sys maxrss_kb" into the named file.
timed() {
    local out=$1
    shift
    /usr/bin/time -o "$out" -f '%e %U %S %M' "$@" > /dev/null 2>&1 || true
}

echo "set $set, $rounds rounds, mibsift $bin"
echo "round  ours: wall cpu MB   snmptranslate: wall cpu MB"
for ((r = 1; r <= rounds; r++)); do
    rm -f mib.txt traps.txt defs.txt
    if ((r % 2)); then
        timed ours.t "$bin" "${masks[@]}"
        timed peer.t snmptranslate -Tz -m ALL -M "$dirs"
    else
        timed peer.t snmptranslate -Tz -m ALL -M "$dirs"
        timed ours.t "$bin" "${masks[@]}"
    fi
    read -r ow ou os om < <(tail -n 1 ours.t)
    read -r pw pu ps pm < <(tail -n 1 peer.t)
    oc=$(echo "$ou + $os" | bc)
    pc=$(echo "$pu + $ps" | bc)
    printf '%5d  %6.2f %5.2f %5.1f   %6.2f %5.2f %5.1f\n' "$r" "$ow" "$oc" "$(echo "$om / 1024" | bc -l)" \
        "$pw" "$pc" "$(echo "$pm / 1024" | bc -l)"
    echo "$ow $oc $om $pw $pc $pm" >> rounds.txt
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$1" '{ print $c }' rounds.txt | median; }
ow=$(col 1); oc=$(col 2); om=$(col 3); pw=$(col 4); pc=$(col 5); pm=$(col 6)
# The ratio of each round, then their median: the two runs of a round met
# the same load.
rw=$(awk '{ print $1 / $4 }' rounds.txt | median)
rc=$(awk '{ print $2 / $5 }' rounds.txt | median)
printf 'median  ours: wall %.2f s, cpu %.2f s, peak %.1f MB   snmptranslate: wall %.2f s, cpu %.2f s, peak %.1f MB\n' \
    "$ow" "$oc" "$(echo "$om / 1024" | bc -l)" "$pw" "$pc" "$(echo "$pm / 1024" | bc -l)"
printf 'ratio ours/snmptranslate (median of the rounds): wall %.2f, cpu %.2f, peak memory %.2f\n' \
    "$rw" "$rc" "$(echo "$om / $pm" | bc -l)"
