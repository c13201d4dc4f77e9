#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Assembles every example in both object formats and checks that Debian's
# srecord tools read every file and find the two formats equal; then checks
# the outputs of the options for other tools against srecord and against
# the expected files in tests/examples.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
if ! command -v srec_info > /dev/null; then
  echo "srec_info not found: install the srecord package" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
quiet() {  # a tool's warnings (no header record, records out of order) only on failure
  local out
  out=$("$@" 2>&1) || { echo "$out" >&2; return 1; }
}
check() {  # program, source, base name
  "$build/src/$1" "$root/examples/$2" > /dev/null
  mv "$3.OBJ" "$3.s19"
  "$build/src/$1" +AI "$root/examples/$2" > /dev/null
  mv "$3.OBJ" "$3.hex"
  quiet srec_info "$3.s19"
  quiet srec_info "$3.hex" -Intel
  quiet srec_cmp "$3.s19" "$3.hex" -Intel
  echo "$2: S-records and Intel HEX read back and agree"
}
check asm685 keyled.asm KEYLED
check asm68 monitor.asm MONITOR
check asm68 hc11tick.asm HC11TICK

# The outputs for other tools: the raw image against srec_cat, a header and
# ascending records against srec_info, the map against the symbol file, the
# cross-reference against the expected files, line by line.
expected="$root/tests/examples"
outputs() {  # program, source, base name, image range START END (hex)
  local lo=$4 hi=$5
  "$build/src/$1" +D --map="$3.MAP" --xref="$3.XRF" "$root/examples/$2" > /dev/null
  mv "$3.OBJ" "$3.s19"
  # The raw image equals srec_cat's image of the S-records over the same range.
  "$build/src/$1" --binary --image="$lo-$hi" "$root/examples/$2" > /dev/null
  srec_cat "$3.s19" -fill 0xFF "0x$lo" "$((0x$hi + 1))" -offset "-0x$lo" -o "$3.ref" -binary 2> /dev/null
  cmp "$3.BIN" "$3.ref"
  # Without --image the image runs from the lowest to the highest address written.
  "$build/src/$1" --binary "$root/examples/$2" > /dev/null
  range=$(srec_info "$3.s19" 2> /dev/null | sed -n 's/^Data: *\([0-9A-F]*\) - .*/\1/p')
  last=$(srec_info "$3.s19" 2> /dev/null | sed -n 's/^ *\(Data: *\)\{0,1\}[0-9A-F]* - \([0-9A-F]*\)$/\2/p' | tail -1)
  srec_cat "$3.s19" -fill 0xFF "0x$range" "$((0x$last + 1))" -offset "-0x$range" -o "$3.ref" -binary 2> /dev/null
  cmp "$3.BIN" "$3.ref"
  # A header and ascending records: srec_info has nothing to warn about.
  "$build/src/$1" --srec-header --sorted "$root/examples/$2" > /dev/null
  warnings=$(srec_info "$3.OBJ" 2>&1 > /dev/null)
  [ -z "$warnings" ] || { echo "$warnings" >&2; return 1; }
  # Every line of the symbol file stands in the map with the same value.
  tr -d '\r' < "$3.sym" | while read -r value name; do
    tr -d '\r' < "$3.MAP" | grep -q "^$name  *$value " || { echo "$2: $name=$value is not in the map" >&2; exit 1; }
  done
  # The cross-reference, line by line, after the title line of its page
  # (which holds the path and the time of the run).
  head -n 1 "$3.XRF" | grep -q '^Title: '
  tail -n +2 "$3.XRF" | diff "$expected/$3.XRF" -
  echo "$2: image, header, sorting, map and cross-reference agree"
}
outputs asm685 keyled.asm KEYLED 0000 07FF
outputs asm68 monitor.asm MONITOR E000 FFFF
outputs asm68 hc11tick.asm HC11TICK E000 FFFF
