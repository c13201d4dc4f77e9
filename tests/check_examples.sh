#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Assembles every example in both object formats and checks that Debian's
# srecord tools read every file and find the two formats equal.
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
