#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks what a user installs: the manual pages format without warnings;
# the Debian package built from the build directory BUILD holds the
# programs, the manual pages, the manual, the examples, the bash completion
# and the files Debian wants (copyright, changelogs), and lintian finds no
# error and no warning in it (its informational notes are shown). Installed
# with dpkg (only as root), it gives working asm685 and asm68 commands on the
# PATH that assemble the installed examples as the build tree does, manual
# pages that man shows, a completion that bash loads, and the manual's
# Makefile stopping on an error. The package is then removed again, and
# every file it brought must be gone.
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
command -v lintian > /dev/null || fail "lintian not found: install the lintian package"
cmake --build "$build" --target asm685 asm68 > "$work/build.log" 2>&1 ||
  fail "the programs do not build:"$'\n'"$(cat "$work/build.log")"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 ||
  fail "cpack failed:"$'\n'"$(cat "$work/cpack.log")"
deb=$(ls "$work/package/${package}_"*.deb 2> /dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no ${package}_*.deb"
contents=$(dpkg-deb --contents "$deb")
doc=usr/share/doc/$package
for path in usr/bin/asm685 usr/bin/asm68 usr/share/man/man1/asm685.1.gz usr/share/man/man1/asm68.1.gz \
            $doc/manual.md $doc/copyright $doc/changelog.Debian.gz $doc/changelog.gz \
            $doc/examples/keyled.asm $doc/examples/monitor.asm $doc/examples/hc11tick.asm $doc/examples/README.md \
            usr/share/bash-completion/completions/asm685; do
  grep -q " ./$path\$" <<< "$contents" || fail "the package lacks /$path"
done
grep -q " ./usr/share/bash-completion/completions/asm68 -> asm685\$" <<< "$contents" ||
  fail "the package lacks the completion link asm68 -> asm685"
for field in Maintainer Description Section Depends; do
  [ -n "$(dpkg-deb --field "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb --field "$deb" Section)" = devel ] || fail "the package is not in section devel"
# The Debian changelog is made from CHANGELOG.md; its newest entry is this version.
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --fsys-tarfile "$deb" | tar -xO "./$doc/changelog.Debian.gz" | gzip -dc | head -n 1 > "$work/changelog.head"
grep -q "^$package ($version) " "$work/changelog.head" ||
  fail "the newest entry of changelog.Debian is not version $version: $(cat "$work/changelog.head")"
echo "package: $(basename "$deb") holds the programs, the manual pages, the manual, the examples and the completion"

# lintian, with its informational tags shown too. Errors and warnings fail
# the check; the output is printed whatever it says.
lintian_status=0
lintian --display-info --fail-on error,warning "$deb" > "$work/lintian.log" 2>&1 || lintian_status=$?
# (Its note that it runs as root is about lintian, not the package.)
grep -v '^running with root privileges is not recommended!$' "$work/lintian.log" > "$work/lintian.tags" || true
if [ -s "$work/lintian.tags" ]; then
  sed 's/^/lintian: /' "$work/lintian.tags"
else
  echo "lintian: nothing to report"
fi
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings on $(basename "$deb") (status $lintian_status)"

if [ "$(id -u)" != 0 ]; then
  echo "package: not installed (installing needs root); skipped the installed checks"
  exit 0
fi
if dpkg -s "$package" > /dev/null 2>&1; then
  fail "the package $package is installed already; remove it first (dpkg --purge $package)"
fi

dpkg -i "$deb" > /dev/null
installed=yes
dpkg -L "$package" > "$work/files.list"
[ "$(command -v asm685)" = /usr/bin/asm685 ] || fail "asm685 on the PATH is $(command -v asm685), not /usr/bin/asm685"
[ "$(command -v asm68)" = /usr/bin/asm68 ] || fail "asm68 on the PATH is $(command -v asm68), not /usr/bin/asm68"

# A minimised system (the Ubuntu container images) tells dpkg to leave out
# the manual pages and the documentation; what it left out cannot be tried.
excluded_by_dpkg() {  # path: true when dpkg was told not to install it
  local pattern
  while read -r pattern; do
    # shellcheck disable=SC2053 # the pattern is a glob on purpose
    [[ $1 == $pattern ]] && return 0
  done < <(sed -n 's/^path-exclude[= ]*//p' /etc/dpkg/dpkg.cfg /etc/dpkg/dpkg.cfg.d/* 2> /dev/null)
  return 1
}

# The examples as installed, assembled by the installed programs, against
# the build tree's programs on the same files.
examples=/$doc/examples
assemble() {  # program, example, base name
  mkdir -p "$work/installed" "$work/tree"
  (cd "$work/installed" && "$1" "$examples/$2" < /dev/null > "$3.out") || fail "$1 $examples/$2 failed"
  grep -q '^     0 Errors detected$' "$work/installed/$3.out" || fail "$1 $examples/$2 reported diagnostics"
  [ -s "$work/installed/$3.LST" ] || fail "$1 $examples/$2 wrote no listing"
  (cd "$work/tree" && "$build/src/$1" "$root/examples/$2" < /dev/null > /dev/null)
  cmp -s "$work/installed/$3.OBJ" "$work/tree/$3.OBJ" || fail "the installed $1 and the build tree's differ on $2"
  echo "installed $1: $examples/$2 assembles as with the build tree's program"
}
if [ -f "$examples/keyled.asm" ]; then
  cmp -s "$examples/keyled.asm" "$root/examples/keyled.asm" || fail "the installed keyled.asm differs from the source tree's"
  assemble asm685 keyled.asm KEYLED
  assemble asm68 monitor.asm MONITOR
  assemble asm68 hc11tick.asm HC11TICK
elif excluded_by_dpkg "$examples/keyled.asm"; then
  echo "installed examples: dpkg on this system leaves out /usr/share/doc (path-exclude); not tried"
else
  fail "the examples are not installed in $examples"
fi

if [ -f /usr/share/man/man1/asm685.1.gz ]; then
  if command -v man > /dev/null; then
    for page in asm685 asm68; do
      where=$(man -w "$page" 2> /dev/null) || fail "man -w $page finds no page"
      case "$where" in
        /usr/share/man/man1/"$page".1.gz) ;;
        *) fail "man -w $page finds $where" ;;
      esac
    done
    MANWIDTH=80 man -P cat asm685 2> "$work/man.err" > "$work/man.out" < /dev/null || fail "man asm685 failed: $(cat "$work/man.err")"
    grep -q '^ASM685(1) ' "$work/man.out" || fail "man asm685 does not show the page"
    echo "installed manual pages: man shows asm685, man -w finds asm685 and asm68"
  else
    [ -f /usr/share/man/man1/asm68.1.gz ] || fail "the manual page asm68.1.gz is not installed"
    echo "installed manual pages: in place (man is not installed, man not tried)"
  fi
elif excluded_by_dpkg /usr/share/man/man1/asm685.1.gz; then
  echo "installed manual pages: dpkg on this system leaves out /usr/share/man (path-exclude); not tried"
else
  fail "the manual pages are not installed"
fi

# The completion, loaded as bash-completion loads it: by the program's name.
for program in asm685 asm68; do
  completion=/usr/share/bash-completion/completions/$program
  [ -e "$completion" ] || fail "no bash completion for $program"
  offered=$(bash -c 'source "$1" && COMP_WORDS=("$2" --he) && COMP_CWORD=1 && "$(complete -p "$2" | sed "s/.*-F \([^ ]*\) .*/\1/")" && echo "${COMPREPLY[*]}"' \
    _ "$completion" "$program") || fail "bash cannot load $completion"
  [ "$offered" = --help ] || fail "the completion of $program --he offers '$offered', not --help"
done
echo "installed bash completion: loads for asm685 and asm68, completes their options"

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
while read -r path; do
  [ -d "$path" ] && [ ! -L "$path" ] && continue  # shared directories such as /usr/bin stay
  [ ! -e "$path" ] && [ ! -L "$path" ] || fail "the package left $path behind"
done < "$work/files.list"
[ ! -e "/$doc" ] || fail "the package left /$doc behind"
echo "package: removed again, every file it brought is gone"
