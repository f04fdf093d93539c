#!/usr/bin/env bash
# mibsift: extracts object identifiers and traps from MIB modules into
# mib.txt, traps.txt and defs.txt in the folder it runs in.
set -euo pipefail
WORK="$DEMO/mibsift"
mkdir -p "$WORK"
cd "$WORK"
rm -f mib.txt traps.txt defs.txt

MIBS=/usr/share/snmp/mibs
args=()
if [ -d "$MIBS" ]; then
  # Debian's libsnmp-base: the agent's own modules (their SNMPv2 base
  # modules are not installed, so their imports only warn).
  args+=("$MIBS/NET-SNMP-MIB.txt" "$MIBS/NET-SNMP-AGENT-MIB.txt" "$MIBS/UCD-SNMP-MIB.txt")
fi
# Small modules of our own: a vendor root, a module found through the
# pre-pass of its folder, and an SMIv1 trap.
args+=("$SRC/mibsift/testdata/imports/*")

echo "\$ mibsift ${args[*]}"
"$BIN/mibsift" "${args[@]}" > run1.out || true
grep -E '^(# processing|  processing|  complete|  added|\* ERROR|  WARNING have not|## )' run1.out || true

echo
echo "--- mib.txt ($(wc -l < mib.txt) lines), the start, a few of the agent's objects, the end:"
head -5 mib.txt
grep -E '^(netSnmp|ucdavis|memory|laTable|acme|boxTemperature),' mib.txt || true
tail -4 mib.txt
echo
echo "--- traps.txt:"
cat traps.txt
echo
echo "--- defs.txt:"
cat defs.txt

echo
echo "\$ mibsift (again, same files): every module is known now"
"$BIN/mibsift" "${args[@]}" > run2.out || true
grep -E '(already processed|## )' run2.out || true
