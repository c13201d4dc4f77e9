#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project and runs every test: the unit tests, end-to-end cases
# and robustness cases in a normal build, the same suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the checks of the example
# object files, the 6801/6803 and 68HC11 bytes against two peer assemblers
# (GNU as for the 68HC11 and dasm, each skipped when it is missing), the
# manual pages and the Debian package (checked by lintian,
# installed and tried when run as root), the README's set-up commands (the
# first in a fresh clone), the benchmark once at a small size, both fuzzers for 60
# seconds each (when clang is installed) and a real full disk (when run as
# root).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

echo "== release build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

echo "== sanitizer build and tests"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DASM_SANITIZE=ON > /dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j "$jobs"

echo "== portable build and tests (the SSE2 paths left out, as on other processors)"
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS=-U__SSE2__" > /dev/null
cmake --build build-portable -j "$jobs"
ctest --test-dir build-portable --output-on-failure --no-tests=error -j "$jobs"

echo "== example object files in a standard tool"
bash tests/check_examples.sh build

echo "== the 6801/6803 and 68HC11 forms and example against GNU as and dasm"
python3 tests/peers/m68hc11_forms.py check build/src/asm68
bash tests/peers/check_hc11tick.sh build

echo "== manual pages, Debian package, installation"
bash tests/check_package.sh build

echo "== the README's set-up commands"
bash tests/check_setup.sh

echo "== benchmark, once at a small size"
python3 bench/run.py --build build --sizes 2000 --repeats 1

echo "== fuzzing, 60 seconds per program"
if command -v clang++ > /dev/null; then
  bash tests/fuzz.sh 60
else
  echo "clang not found (bash tools/install-deps.sh --tests installs it): fuzzing skipped"
fi

echo "== a real full disk"
bash tests/full_disk.sh build

echo "== all tests passed"
