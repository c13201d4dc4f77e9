#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real full disk: mounts a 64 KiB tmpfs and runs asm685 twice against it.
#   1. The listing goes to the small disk and does not fit: every short
#      listing write is reported ("disk full cannot finish listing") and the
#      run goes on, until the object file, which finds the disk full too,
#      ends it with the run-time error report (exit status 101). The outputs
#      of the run before are still there, unchanged, and no temporary file.
#   2. The scratch streams go to the small disk (TMPDIR) and outgrow it: the
#      lines whose records could not be stored report "disk full", the run
#      goes on to its summary and then ends with the run-time error of the
#      full disk (exit status 101); its incomplete outputs do not replace
#      those of the run before.
# Needs root for mount; without root, or when mount fails, it says so and
# exits 0. Usage: tests/full_disk.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program="$build/src/asm685"
if [ "$(id -u)" != 0 ]; then
  echo "full_disk.sh: not root, so no tmpfs can be mounted: skipped"
  exit 0
fi
if [ ! -x "$program" ]; then
  echo "full_disk.sh: $program not found (build first)" >&2
  exit 1
fi
work=$(mktemp -d)
disk="$work/disk"
mkdir -p "$disk" "$work/src" "$work/out" "$work/tmp"
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2> "$work/mount.err"; then
  echo "full_disk.sh: mount failed ($(cat "$work/mount.err")): skipped"
  rm -rf "$work"
  exit 0
fi
trap 'umount "$disk" 2> /dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "full_disk.sh: FAILED: $*" >&2
  exit 1
}

# 1. 400 lines with long comments: a listing of about 100 KB, an object of
# about 1 KB.
comment=$(printf 'c%.0s' $(seq 200))
for i in $(seq 0 399); do printf '\t.DB %d\t; %s\r\n' $((i % 256)) "$comment"; done > "$work/src/BIG.ASM"
earlier=$'from the run before\r'
for name in BIG.LST BIG.OBJ; do echo "$earlier" > "$disk/$name"; done
# What a failed run must leave: the earlier outputs, and nothing of its own.
check_earlier() {
  local dir=$1 name
  shift
  for name in "$@"; do
    [ "$(cat "$dir/$name")" = "$earlier" ] || fail "$name of the run before was changed"
  done
  [ -z "$(find "$dir" -name '.asm68-*')" ] || fail "a temporary file was left in $dir"
}
set +e
(cd "$disk" && TMPDIR="$work/tmp" "$program" "$work/src/BIG" > "$work/out/stdout" 2> "$work/out/stderr")
status=$?
set -e
[ "$status" = 101 ] || fail "listing on a full disk: exit status $status, expected 101"
grep -q '^disk full cannot finish listing$' "$work/out/stdout" || fail "no 'disk full cannot finish listing' report"
grep -qx 'asm685: run-time error 101: write BIG.OBJ: No space left on device' "$work/out/stderr" ||
  fail "unexpected standard error: $(cat "$work/out/stderr")"
[ -z "$(ls -A "$work/tmp")" ] || fail "scratch files left in TMPDIR"
check_earlier "$disk" BIG.LST BIG.OBJ
[ "$(ls -A "$disk")" = "$(printf 'BIG.LST\nBIG.OBJ')" ] || fail "unexpected files on the disk: $(ls -A "$disk")"
echo "full_disk.sh: a listing that does not fit is reported, then the object file ends the run (status 101); the earlier outputs stay"

# 2. 10,000 lines of seven bytes: a record stream of 150 KB on the small disk.
rm -rf "${disk:?}"/*
yes $'\t.DB 1,2,3,4,5,6,7\r' | head -n 10000 > "$work/src/STREAM.ASM" || true
echo "$earlier" > "$work/out/STREAM.OBJ"
set +e
(cd "$work/out" && TMPDIR="$disk" "$program" -L "$work/src/STREAM" > "$work/out/stdout" 2> "$work/out/stderr")
status=$?
set -e
[ "$status" = 101 ] || fail "scratch stream on a full disk: exit status $status, expected 101: $(cat "$work/out/stderr")"
grep -q '^ \*\*\*\*\* disk full in line' "$work/out/stdout" || fail "no 'disk full' diagnostic on the console"
grep -q ' Errors detected$' "$work/out/stdout" || fail "no summary"
grep -qx 'asm685: run-time error 101: write record stream: No space left on device' "$work/out/stderr" ||
  fail "unexpected standard error: $(cat "$work/out/stderr")"
check_earlier "$work/out" STREAM.OBJ
[ -z "$(ls -A "$disk")" ] || fail "scratch files left on the small disk"
echo "full_disk.sh: scratch streams that do not fit are reported as disk full, the run ends with status 101; the earlier object stays"
