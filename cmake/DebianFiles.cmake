# SPDX-License-Identifier: MIT
# The files a Debian package must carry besides the programs, made from the
# project's own files at configure time so that they cannot drift apart:
#   asm_debian_changelog()  changelog.Debian from CHANGELOG.md
#   asm_debian_copyright()  copyright in the machine-readable format, from LICENSE
#   asm_gzip()              a file compressed as Debian wants it (gzip -9n)
#
# CMake lists split at ";" and do not split inside "[...]", so the text is
# read with those characters masked (by control characters, one each, so
# that the line lengths stay right) and unmasked on the way out.

string(ASCII 1 _ASM_SEMI)
string(ASCII 2 _ASM_OPEN)
string(ASCII 3 _ASM_CLOSE)

function(_asm_read_lines file out)
  file(READ "${file}" text)
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE ";" "${_ASM_SEMI}" text "${text}")
  string(REPLACE "[" "${_ASM_OPEN}" text "${text}")
  string(REPLACE "]" "${_ASM_CLOSE}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(_asm_unmask text out)
  string(REPLACE "${_ASM_SEMI}" ";" text "${text}")
  string(REPLACE "${_ASM_OPEN}" "[" text "${text}")
  string(REPLACE "${_ASM_CLOSE}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Fills `text` into lines of at most 78 columns (lintian wants fewer than 80):
# the first line starts with `first`, the others with `rest`.
function(_asm_fill text first rest out)
  string(REGEX REPLACE "[ \t]+" ";" words "${text}")
  set(result "")
  set(line "${first}")
  set(empty TRUE)
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    string(LENGTH "${line} ${word}" length)
    if(empty)
      string(APPEND line "${word}")
      set(empty FALSE)
    elseif(length GREATER 78)
      string(APPEND result "${line}\n")
      set(line "${rest}${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  string(APPEND result "${line}\n")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# "2026-12-22" as the date line of a Debian changelog wants it.
function(_asm_rfc2822_date iso out)
  if(NOT iso MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "CHANGELOG.md: a release date is not YYYY-MM-DD: ${iso}")
  endif()
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # Sakamoto's rule for the day of the week (0 is Sunday).
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday_name)
  list(GET months ${index} month_name)
  set(${out} "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# One changelog entry: the header, the change groups, the trailer line.
function(_asm_entry package version distribution date maintainer body out)
  set(${out} "${package} (${version}) ${distribution}; urgency=medium\n\n${body}\n -- ${maintainer}  ${date}\n" PARENT_SCOPE)
endfunction()

# Writes `output` (a Debian changelog) from the Keep a Changelog file `input`.
# Each released section "## [X.Y.Z] - DATE" becomes the entry X.Y.Z-REVISION;
# a non-empty "## [Unreleased]" section becomes a first entry
# `${unreleased_version}-REVISION` for UNRELEASED, dated now (or at
# SOURCE_DATE_EPOCH). Sets `version_out` to the newest entry's version.
function(asm_debian_changelog input output package revision maintainer unreleased_version version_out)
  _asm_read_lines("${input}" lines)
  set(entries "")
  set(version "")
  set(body "")
  set(item "")
  set(newest "")
  # The sections end at the next "## " heading or at the end of the file;
  # an empty sentinel heading flushes the last one.
  list(APPEND lines "## ${_ASM_OPEN}${_ASM_CLOSE}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## " OR line MATCHES "^### " OR line MATCHES "^- " OR line STREQUAL "")
      if(NOT item STREQUAL "")
        _asm_fill("${item}" "    - " "      " filled)
        string(APPEND body "${filled}")
        set(item "")
      endif()
    endif()
    if(line MATCHES "^## ")
      if(NOT version STREQUAL "" AND NOT body STREQUAL "")
        _asm_entry("${package}" "${version}-${revision}" "${distribution}" "${date}" "${maintainer}" "${body}" entry)
        string(APPEND entries "${entry}\n")
        if(newest STREQUAL "")
          set(newest "${version}-${revision}")
        endif()
      endif()
      set(body "")
      set(version "")
      if(line MATCHES "^## ${_ASM_OPEN}Unreleased${_ASM_CLOSE}")
        set(version "${unreleased_version}")
        set(distribution UNRELEASED)
        string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
      elseif(line MATCHES "^## ${_ASM_OPEN}([0-9][^${_ASM_CLOSE}]*)${_ASM_CLOSE} - ([0-9-]+)")
        set(version "${CMAKE_MATCH_1}")
        set(distribution unstable)
        _asm_rfc2822_date("${CMAKE_MATCH_2}" date)
      elseif(NOT line STREQUAL "## ${_ASM_OPEN}${_ASM_CLOSE}")
        message(FATAL_ERROR "CHANGELOG.md: a section heading is neither [Unreleased] nor [X.Y.Z] - DATE: ${line}")
      endif()
    elseif(version STREQUAL "")
      # The introduction, and link lines at the end.
    elseif(line MATCHES "^### (.+)$")
      string(APPEND body "  * ${CMAKE_MATCH_1}:\n")
    elseif(line MATCHES "^- (.*)$")
      set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ +(.*)$" AND NOT item STREQUAL "")
      string(APPEND item " ${CMAKE_MATCH_1}")
    endif()
  endforeach()
  if(entries STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md has no section with changes")
  endif()
  _asm_unmask("${entries}" entries)
  file(WRITE "${output}" "${entries}")
  set(${version_out} "${newest}" PARENT_SCOPE)
endfunction()

# Writes `output`, the machine-readable copyright file, from the licence
# file `license` (an MIT licence: its title, the copyright line, the text).
function(asm_debian_copyright license output upstream_name contact)
  _asm_read_lines("${license}" lines)
  set(holder "")
  set(text "")
  foreach(line IN LISTS lines)
    if(holder STREQUAL "")
      if(line MATCHES "^Copyright \\(c\\) (.+)$")
        set(holder "${CMAKE_MATCH_1}")
      endif()
    elseif(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endforeach()
  if(holder STREQUAL "")
    message(FATAL_ERROR "${license} has no line \"Copyright (c) YEAR HOLDER\"")
  endif()
  # The text starts after the blank line that follows the copyright line.
  string(REGEX REPLACE "^ \\.\n" "" text "${text}")
  string(REGEX REPLACE "( \\.\n)+$" "" text "${text}")
  _asm_unmask("${text}" text)
  file(WRITE "${output}"
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${upstream_name}\n"
    "Upstream-Contact: ${contact}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${holder}\n"
    "License: Expat\n"
    "\n"
    "License: Expat\n"
    "${text}")
endfunction()

# Compresses `input` into `output` with gzip's best compression and without
# the name and time stamp in the header, so that builds are reproducible.
function(asm_gzip gzip input output)
  execute_process(COMMAND "${gzip}" -9n -c "${input}" OUTPUT_FILE "${output}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${input}")
  endif()
endfunction()
