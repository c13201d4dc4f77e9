#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The 68HC11 example against its peer-assembled reference:
#   tests/peers/check_hc11tick.sh [BUILD]
# examples/reference/hc11tick.s19 is what GNU as for the 68HC11 makes of
# examples/reference/hc11tick.s (code linked at $E000, the vectors at their
# addresses); asm68's object file of examples/hc11tick.asm must hold the same
# bytes at the same addresses. When the peers are installed they assemble
# their versions again: GNU as must still give the reference, and dasm the
# same bytes (its raw image fills the gap before the vectors with $FF).
#   tests/peers/check_hc11tick.sh --regenerate
# writes the reference again from GNU as.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
reference=$root/examples/reference
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
quiet() {  # a tool's warnings (no header record) only on failure
  local out
  out=$("$@" 2>&1) || { echo "$out" >&2; return 1; }
}

gas_image() {  # writes $1 from hc11tick.s
  m68hc11-as -m68hc11 --short-branches --strict-direct-mode -o "$work/hc11tick.o" "$reference/hc11tick.s"
  m68hc11-ld -e START -Ttext=0xE000 --section-start=.vector_oc2=0xFFE6 --section-start=.vector_reset=0xFFFE \
    -o "$work/hc11tick.elf" "$work/hc11tick.o"
  (cd "$work" && m68hc11-objcopy -O srec hc11tick.elf hc11tick.gas.s19)
  srec_cat "$work/hc11tick.gas.s19" -o "$1" -header "HC11TICK" -execution-start-address 0xE000
}

if [ "${1:-}" = "--regenerate" ]; then
  gas_image "$reference/hc11tick.s19"
  echo "wrote examples/reference/hc11tick.s19"
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
cd "$work"
"$build/src/asm68" "$root/examples/hc11tick.asm" > console.txt
if grep -q '\*\*\*\*\*' console.txt; then
  cat console.txt >&2
  echo "hc11tick.asm: asm68 reported diagnostics" >&2
  exit 1
fi
quiet srec_cmp HC11TICK.OBJ "$reference/hc11tick.s19"
echo "hc11tick.asm: asm68 gives the bytes of the reference"

if command -v m68hc11-as > /dev/null && command -v m68hc11-ld > /dev/null; then
  gas_image gas.s19
  quiet srec_cmp gas.s19 "$reference/hc11tick.s19"
  echo "hc11tick.s: GNU as still gives the reference"
else
  echo "m68hc11-as not found (package binutils-m68hc1x): GNU as comparison skipped"
fi
if command -v dasm > /dev/null; then
  dasm "$reference/hc11tick.dasm" -odasm.bin -f3 > dasm.txt || { cat dasm.txt >&2; exit 1; }
  quiet srec_cmp "$reference/hc11tick.s19" -fill 0xFF 0xE000 0x10000 dasm.bin -binary -offset 0xE000
  echo "hc11tick.dasm: dasm gives the bytes of the reference"
else
  echo "dasm not found (package dasm): dasm comparison skipped"
fi
