#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the two libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and fuzzes both programs at
# once for the given number of seconds each (default 60).
#
# The inputs found so far are kept in build-fuzz/corpus-<program>/ and grow
# from run to run; fuzz/corpus/<program>/ are the seeds. A crash, a timeout
# (an input that runs longer than 5 seconds), memory beyond 2 GB or a
# sanitizer report fails the run: the failing input is copied into
# fuzz/regressions/<program>/, which the unit tests replay from then on.
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v clang++ > /dev/null || ! command -v clang > /dev/null; then
  echo "fuzz.sh: clang not found (bash tools/install-deps.sh --tests installs it): fuzzing skipped"
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DASM_FUZZ=ON -DASM_BUILD_TESTS=OFF > /dev/null
cmake --build "$build" -j "$jobs" --target fuzz_asm685 fuzz_asm68

status=0
pids=()
for program in asm685 asm68; do
  corpus="$build/corpus-$program"
  artifacts="$build/artifacts-$program"
  mkdir -p "$corpus" "$artifacts"
  rm -f "$artifacts"/*
  # The saved regressions first, once each; then fuzz.
  (
    cd "$artifacts"
    log="$build/fuzz-$program.log"
    : > "$log"
    regressions=("$root/fuzz/regressions/$program"/*)
    if [ -e "${regressions[0]}" ]; then
      "$build/fuzz/fuzz_$program" -timeout=5 -rss_limit_mb=2048 -artifact_prefix="$artifacts/" \
        "${regressions[@]}" >> "$log" 2>&1
    fi
    "$build/fuzz/fuzz_$program" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=16384 \
      -dict="$root/fuzz/asm.dict" -artifact_prefix="$artifacts/" -print_final_stats=1 \
      "$corpus" "$root/fuzz/corpus/$program" >> "$log" 2>&1
  ) &
  pids+=($!)
done
for i in 0 1; do
  program=$([ $i = 0 ] && echo asm685 || echo asm68)
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$program.log" | tail -n 1 | grep -o '[0-9]*$' || true)
    echo "fuzz $program: ${runs:-?} inputs in ${seconds} s, no failure (log: build-fuzz/fuzz-$program.log)"
  else
    status=1
    echo "fuzz $program: FAILED (log: build-fuzz/fuzz-$program.log)"
    tail -n 40 "$build/fuzz-$program.log"
    for found in "$build/artifacts-$program"/*; do
      [ -e "$found" ] || continue
      known=no
      for saved in "$root/fuzz/regressions/$program"/*; do
        if [ -e "$saved" ] && cmp -s "$found" "$saved"; then known=$(basename "$saved"); fi
      done
      if [ "$known" = no ]; then
        cp "$found" "$root/fuzz/regressions/$program/"
        echo "  kept $(basename "$found") in fuzz/regressions/$program/"
      else
        echo "  the saved regression $known fails again"
      fi
    done
  fi
done
exit $status
