#!/usr/bin/env python3
"""How much of what snmptranslate -Tz prints mibsift's mib.txt holds.

  compare_with_snmptranslate.py SNMPTRANSLATE_OUTPUT MIB_TXT TRAPS_TXT MIB_FOLDER...

Prints: the distinct names snmptranslate prints and the share of them that
mib.txt holds (as a name or an alias); among the names both hold, the share
whose OID agrees (mib.txt's OID is one snmptranslate prints for the name);
and the traps of traps.txt that no NOTIFICATION-TYPE or TRAP-TYPE of the
MIB folders defines, by name.
"""
import os
import re
import sys


def snmptranslate_names(path):
    names = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            fields = [x.strip().strip('"') for x in line.split("\t") if x.strip()]
            if len(fields) >= 2:
                names.setdefault(fields[0], set()).add(fields[1])
    return names


def mibsift_names(path):
    names = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if line.startswith(("#", ";", " ")):
                continue
            fields = line.rstrip("\n").split(",", 2)
            if len(fields) < 2:
                continue
            for name in [fields[0]] + (fields[2].split(";") if len(fields) > 2 else []):
                names.setdefault(name, fields[1])
    return names


def trap_definitions(folders):
    defined = set()
    pattern = re.compile(rb"([A-Za-z][A-Za-z0-9_-]*)\s+(?:NOTIFICATION-TYPE|TRAP-TYPE)\b")
    for folder in folders:
        for entry in sorted(os.listdir(folder)):
            with open(os.path.join(folder, entry), "rb") as f:
                text = f.read()
            # Comments out, so that a definition in a comment does not count.
            text = re.sub(rb"--[^\n]*", b"", text)
            defined.update(m.group(1).decode("latin-1") for m in pattern.finditer(text))
    return defined


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    reference = snmptranslate_names(sys.argv[1])
    ours = mibsift_names(sys.argv[2])
    both = [n for n in reference if n in ours]
    agree = [n for n in both if ours[n] in reference[n]]
    print(f"snmptranslate names: {len(reference)}")
    print(f"  held by mib.txt:   {len(both)} ({100.0 * len(both) / len(reference):.1f}%)")
    print(f"  same OID:          {len(agree)} of {len(both)} ({100.0 * len(agree) / max(1, len(both)):.2f}%)")
    defined = trap_definitions(sys.argv[4:])
    traps = []
    with open(sys.argv[3], encoding="latin-1") as f:
        for line in f:
            if line.startswith("#") or "," not in line:
                continue
            traps.append(line.split(",", 1)[0])
    bogus = [t for t in traps if t not in defined]
    print(f"traps.txt traps:     {len(traps)}, not defined as a trap or notification: {len(bogus)}")
    for t in bogus:
        print(f"  {t}")


if __name__ == "__main__":
    main()
