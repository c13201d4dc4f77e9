#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the README's two set-up commands, as written there:
# - the first (install what the build needs, build the two programs,
#   assemble the examples) is run in a fresh clone of this repository, and
#   must build both programs and assemble the examples without a diagnostic;
# - the second (install what the tests need, run every test) is the command
#   CI runs: .ci/run must run exactly that line. Running it here would run
#   this check again inside itself, so CI's own run of .ci/run, in a clean
#   clone, is the run of the second command.
# In the same clone, the programs are also built with GoogleTest hidden from
# CMake, as on a machine without it: the tests must be left out with a
# message, and everything that is built must build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

fail() {
  echo "check_setup: $*" >&2
  exit 1
}

# The commands are the indented lines of the README's "Set-up" section.
mapfile -t commands < <(awk '/^## / {on = ($0 == "## Set-up"); next} on && /^    [^ ]/ {sub(/^    /, ""); print}' "$root/README.md")
[ "${#commands[@]}" = 2 ] || fail "the README's Set-up section holds ${#commands[@]} commands, not 2"
first=${commands[0]}
second=${commands[1]}

ci_command=$(grep -v '^[[:space:]]*#' "$root/.ci/run" | grep -v '^[[:space:]]*$' | tail -n 1)
[ "$ci_command" = "$second" ] ||
  fail ".ci/run ends in"$'\n'"  $ci_command"$'\n'"not in the README's second command"$'\n'"  $second"
echo "setup: .ci/run runs the README's second command as written"

if ! command -v git > /dev/null; then
  fail "git not found: install the git package"
fi
if ! git -C "$root" rev-parse --git-dir > /dev/null 2>&1; then
  echo "setup: $root is not a git checkout; the README's first command not tried in a clone"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$root" "$work/clone"
echo "setup: a fresh clone of $(git -C "$work/clone" log -1 --format='%h %s' | cut -c1-60)"

(cd "$work/clone" && bash -c "$first") < /dev/null > "$work/first.log" 2>&1 ||
  fail "the README's first command failed:"$'\n'"$(tail -n 30 "$work/first.log")"
for program in asm685 asm68; do
  [ -x "$work/clone/build/src/$program" ] || fail "the README's first command built no $program"
done
for output in KEYLED.LST KEYLED.OBJ MONITOR.LST MONITOR.OBJ HC11TICK.LST HC11TICK.OBJ; do
  [ -s "$work/clone/build/examples/$output" ] || fail "the README's first command wrote no build/examples/$output"
done
[ "$(grep -c '^     0 Errors detected$' "$work/first.log")" = 3 ] ||
  fail "the examples did not all assemble without a diagnostic:"$'\n'"$(tail -n 30 "$work/first.log")"
echo "setup: the README's first command builds both programs and assembles the three examples"

cmake -S "$work/clone" -B "$work/no-gtest" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/no-gtest.log" 2>&1 ||
  fail "configuring without GoogleTest failed:"$'\n'"$(tail -n 30 "$work/no-gtest.log")"
grep -q 'GoogleTest not found: the tests are left out' "$work/no-gtest.log" ||
  fail "configuring without GoogleTest does not say that the tests are left out:"$'\n'"$(cat "$work/no-gtest.log")"
cmake --build "$work/no-gtest" -j "$(nproc 2> /dev/null || echo 2)" > "$work/no-gtest-build.log" 2>&1 ||
  fail "building without GoogleTest failed:"$'\n'"$(tail -n 30 "$work/no-gtest-build.log")"
for program in asm685 asm68; do
  [ -x "$work/no-gtest/src/$program" ] || fail "building without GoogleTest made no $program"
done
[ ! -e "$work/no-gtest/tests" ] || fail "the tests were configured without GoogleTest"
echo "setup: without GoogleTest the programs build and the tests are left out, with a message"
