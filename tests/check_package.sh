#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a user installs: the manual pages format without warnings, the
# Debian package built from the build directory BUILD holds the programs,
# the manual pages and the manual, and, installed with dpkg (only as root),
# gives working asm685 and asm68 commands on the PATH that assemble both
# examples as the build tree does, manual pages that man finds, and the
# manual's Makefile stopping on an error. The package is removed again at
# the end.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
package=asm68

fail() {
  echo "check_package: $*" >&2
  exit 1
}

work=$(mktemp -d)
installed=no
cleanup() {
  if [ "$installed" = yes ]; then
    dpkg --purge "$package" > /dev/null || echo "check_package: could not remove the package $package" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The manual pages, as man formats them.
if command -v man > /dev/null; then
  for page in asm685 asm68; do
    warnings=$(man --warnings -l "$root/man/$page.1" 2>&1 > /dev/null)
    [ -z "$warnings" ] || fail "man/$page.1 has warnings:"$'\n'"$warnings"
  done
  echo "manual pages: no warnings"
else
  echo "manual pages: man is not installed, not checked"
fi

# The package and its contents.
command -v dpkg-deb > /dev/null || fail "dpkg-deb not found: this check needs a Debian system"
command -v dpkg-shlibdeps > /dev/null || fail "dpkg-shlibdeps not found: install the dpkg-dev package"
cmake --build "$build" --target asm685 asm68 > "$work/build.log" 2>&1 ||
  fail "the programs do not build:"$'\n'"$(cat "$work/build.log")"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
  fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
deb=$(ls "$work/package/${package}_"*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no ${package}_*.deb"
contents=$(dpkg-deb --contents "$deb")
for path in usr/bin/asm685 usr/bin/asm68 usr/share/man/man1/asm685.1 usr/share/man/man1/asm68.1 \
            usr/share/doc/asm68/manual.md; do
  grep -q " ./$path\$" <<< "$contents" || fail "the package lacks /$path"
done
for field in Maintainer Description Section Depends; do
  [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb --field "$deb" Section)" = devel ] || fail "the package is not in section devel"
echo "package: $(basename "$deb") holds the programs, the manual pages and the manual"

if [ "$(id -u)" != 0 ]; then
  echo "package: not installed (installing needs root); skipped the installed checks"
  exit 0
fi
if dpkg -s "$package" > /dev/null 2>&1; then
  fail "the package $package is installed already; remove it first (dpkg --purge $package)"
fi

dpkg -i "$deb" > /dev/null
installed=yes
[ "$(command -v asm685)" = /usr/bin/asm685 ] || fail "asm685 on the PATH is $(command -v asm685), not /usr/bin/asm685"
[ "$(command -v asm68)" = /usr/bin/asm68 ] || fail "asm68 on the PATH is $(command -v asm68), not /usr/bin/asm68"

assemble() {  # program, example, base name
  mkdir -p "$work/installed" "$work/tree"
  (cd "$work/installed" && "$1" "$root/examples/$2" < /dev/null > "$3.out") || fail "$1 $2 failed"
  grep -q '^     0 Errors detected$' "$work/installed/$3.out" || fail "$1 $2 reported diagnostics"
  [ -s "$work/installed/$3.LST" ] || fail "$1 $2 wrote no listing"
  (cd "$work/tree" && "$build/src/$1" "$root/examples/$2" < /dev/null > /dev/null)
  cmp -s "$work/installed/$3.OBJ" "$work/tree/$3.OBJ" || fail "the installed $1 and the build tree's differ on $2"
  echo "installed $1: $2 assembles as with the build tree's program"
}
assemble asm685 keyled.asm KEYLED
assemble asm68 monitor.asm MONITOR

if command -v man > /dev/null; then
  for page in asm685 asm68; do
    where=$(man -w "$page" 2> /dev/null) || fail "man -w $page finds no page"
    case "$where" in
      /usr/share/man/man1/"$page".1*) ;;
      *) fail "man -w $page finds $where" ;;
    esac
  done
  echo "installed manual pages: man -w finds asm685 and asm68"
else
  [ -f /usr/share/man/man1/asm685.1 ] && [ -f /usr/share/man/man1/asm68.1 ] || fail "the manual pages are not installed"
  echo "installed manual pages: in place (man is not installed, man -w not tried)"
fi
[ -f /usr/share/doc/asm68/manual.md ] || fail "the manual is not installed"

# The manual's Makefile, with the installed asm685: it builds the example,
# and stops on a source with an error (+E), removing the object file it began.
if command -v make > /dev/null; then
  mkdir -p "$work/make"
  awk '/^```make$/ {on = 1; next} /^```$/ {if (on) exit} on' "$root/docs/manual.md" > "$work/make/Makefile"
  grep -q 'KEYLED.OBJ' "$work/make/Makefile" || fail "the manual has no Makefile for KEYLED.OBJ"
  cp "$root/examples/keyled.asm" "$work/make/keyled.asm"
  make -C "$work/make" > "$work/make.log" 2>&1 < /dev/null || fail "make failed on the example:"$'\n'"$(cat "$work/make.log")"
  [ -s "$work/make/KEYLED.OBJ" ] || fail "make wrote no KEYLED.OBJ"
  printf '        BRA     FAR\r\n        .ORG    $0300\r\nFAR:    RTS\r\n' > "$work/make/keyled.asm"
  touch -d '+1 minute' "$work/make/keyled.asm"
  if make -C "$work/make" > "$work/make.log" 2>&1 < /dev/null; then
    fail "make went on after an error in the source"
  fi
  grep -q 'keyled.asm:1: error: attempt to branch out of bounds' "$work/make.log" ||
    fail "make's output lacks the editor form of the error:"$'\n'"$(cat "$work/make.log")"
  [ ! -e "$work/make/KEYLED.OBJ" ] || fail "make left the object file of the failed run"
  echo "installed asm685 with the manual's Makefile: builds the example, stops on an error"
else
  echo "make is not installed: the manual's Makefile not tried"
fi

dpkg --purge "$package" > /dev/null
installed=no
[ ! -e /usr/bin/asm685 ] && [ ! -e /usr/share/man/man1/asm685.1 ] || fail "the package left files behind"
echo "package: removed again"
