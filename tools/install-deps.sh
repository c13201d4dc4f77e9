#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs with apt-get what building asm685 and asm68 needs, and with
# --tests also what the whole test suite needs (tests/run_all.sh), when it is
# missing. It says what it installs, and does nothing when everything is
# there already. Written for Debian 12 and Ubuntu 24.04; run it as root, or
# as a user who may use sudo.
set -euo pipefail

usage() {
  echo "usage: bash tools/install-deps.sh [--tests]" >&2
  echo "  without --tests: what building the programs needs (CMake, a C++20 compiler, make)" >&2
  echo "  with --tests:    also GoogleTest and the tools the test suite uses" >&2
}
tests=no
case $# in
  0) ;;
  1) [ "$1" = --tests ] && tests=yes || { usage; exit 2; } ;;
  *) usage; exit 2 ;;
esac

# Each line: a Debian package, and what shows that it is there already
# (a command, or an absolute file name).
build_needs="
cmake cmake
g++ c++
make make
"
test_needs="
libgtest-dev /usr/include/gtest/gtest.h
srecord srec_info
dpkg-dev dpkg-shlibdeps
lintian lintian
man-db man
python3 python3
time /usr/bin/time
git git
vim vim
crasm crasm
dasm dasm
binutils-m68hc1x m68hc11-as
clang clang++
"

present() {  # probe: a command on the PATH, or a file
  case $1 in
    /*) [ -e "$1" ] ;;
    *) command -v "$1" > /dev/null ;;
  esac
}

missing_from() {  # the packages of a list whose probe fails
  local package probe
  while read -r package probe; do
    [ -n "$package" ] || continue
    present "$probe" || printf '%s\n' "$package"
  done <<< "$1"
}

as_root() {
  if [ "$(id -u)" = 0 ]; then
    "$@"
  elif command -v sudo > /dev/null; then
    sudo "$@"
  else
    echo "install-deps: installing needs root: run this as root, or install sudo" >&2
    exit 1
  fi
}

updated=no
apt_install() {  # packages
  command -v apt-get > /dev/null || {
    echo "install-deps: apt-get not found; install these by hand: $*" >&2
    exit 1
  }
  echo "install-deps: installing with apt-get: $*"
  if [ "$updated" = no ]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq < /dev/null
    updated=yes
  fi
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" \
      < /dev/null > /dev/null; then
    echo "install-deps: apt-get could not install them all; on Ubuntu, srecord, crasm, dasm and" >&2
    echo "install-deps: binutils-m68hc1x are in the universe component (sudo add-apt-repository universe)" >&2
    exit 1
  fi
}

needs=$build_needs
[ "$tests" = yes ] && needs+=$test_needs
mapfile -t missing < <(missing_from "$needs")
if [ "${#missing[@]}" -gt 0 ]; then
  apt_install "${missing[@]}"
fi

# The fuzzers need the sanitizer and fuzzer run-time of the installed clang,
# which Debian packages under clang's major version.
if [ "$tests" = yes ]; then
  major=$(clang++ --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
  runtime=libclang-rt-$major-dev
  if [ -n "$major" ] && ! dpkg-query -W -f='${Status}' "$runtime" 2> /dev/null | grep -q ' installed$'; then
    apt_install "$runtime"
    missing+=("$runtime")
  fi
fi

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: everything needed is installed already"
else
  echo "install-deps: installed ${missing[*]}"
fi
