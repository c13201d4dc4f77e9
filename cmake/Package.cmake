# SPDX-License-Identifier: MIT
# What is installed beside the programs (src/ installs those), and the
# Debian package: `cpack -G DEB` in the build directory
# (tests/check_package.sh builds it, runs lintian on it, installs it and
# tries it).
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)

set(ASM_PACKAGE_NAME asm68)
set(ASM_DEFAULT_MAINTAINER "asm68 maintainers <asm68@example.org>")
set(ASM_PACKAGE_MAINTAINER "${ASM_DEFAULT_MAINTAINER}"
    CACHE STRING "Maintainer named in the Debian package and its changelog (NAME <ADDRESS>)")
# Build directories configured before the address moved off localhost keep
# the old value in their cache; lintian refuses it, so it is replaced.
if(ASM_PACKAGE_MAINTAINER STREQUAL "asm68 maintainers <asm68-maintainers@localhost>")
  set(ASM_PACKAGE_MAINTAINER "${ASM_DEFAULT_MAINTAINER}" CACHE STRING
      "Maintainer named in the Debian package and its changelog (NAME <ADDRESS>)" FORCE)
endif()
if(NOT ASM_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "ASM_PACKAGE_MAINTAINER must read \"NAME <ADDRESS>\", not \"${ASM_PACKAGE_MAINTAINER}\"")
endif()

# Files made from the sources at configure time; editing a source
# configures again at the next build.
set(generated "${CMAKE_BINARY_DIR}/package-files")
file(MAKE_DIRECTORY "${generated}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${PROJECT_SOURCE_DIR}/LICENSE"
  "${PROJECT_SOURCE_DIR}/man/asm685.1" "${PROJECT_SOURCE_DIR}/man/asm68.1")

# A package built between releases says so in its version: 1.0.0+unreleased
# sorts after 1.0.0 and before the next release.
asm_debian_changelog("${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${generated}/changelog.Debian"
  ${ASM_PACKAGE_NAME} 1 "${ASM_PACKAGE_MAINTAINER}" "${PROJECT_VERSION}+unreleased" ASM_DEBIAN_VERSION)
string(REGEX REPLACE "-1$" "" ASM_PACKAGE_VERSION "${ASM_DEBIAN_VERSION}")
string(REGEX REPLACE "^[^<]*<([^>]*)>$" "\\1" maintainer_address "${ASM_PACKAGE_MAINTAINER}")
asm_debian_copyright("${PROJECT_SOURCE_DIR}/LICENSE" "${generated}/copyright"
  ${ASM_PACKAGE_NAME} "${ASM_PACKAGE_MAINTAINER}")

find_program(ASM_GZIP gzip)
set(manual_pages "")
set(changelogs "")
if(ASM_GZIP)
  foreach(page asm685 asm68)
    asm_gzip("${ASM_GZIP}" "${PROJECT_SOURCE_DIR}/man/${page}.1" "${generated}/${page}.1.gz")
    list(APPEND manual_pages "${generated}/${page}.1.gz")
  endforeach()
  asm_gzip("${ASM_GZIP}" "${generated}/changelog.Debian" "${generated}/changelog.Debian.gz")
  asm_gzip("${ASM_GZIP}" "${PROJECT_SOURCE_DIR}/CHANGELOG.md" "${generated}/changelog.gz")
  list(APPEND changelogs "${generated}/changelog.Debian.gz" "${generated}/changelog.gz")
else()
  message(STATUS "gzip not found: the manual pages are installed uncompressed")
  list(APPEND manual_pages "${PROJECT_SOURCE_DIR}/man/asm685.1" "${PROJECT_SOURCE_DIR}/man/asm68.1")
  list(APPEND changelogs "${PROJECT_SOURCE_DIR}/CHANGELOG.md")
endif()

install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/manual.md "${generated}/copyright" ${changelogs} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES examples/keyled.asm examples/monitor.asm examples/hc11tick.asm examples/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
# One completion file serves both programs; bash-completion looks a
# program's completion up by its name, so asm68 is a link to it.
file(CREATE_LINK asm685 "${generated}/asm68" SYMBOLIC)
install(FILES completion/asm685 "${generated}/asm68"
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ASM_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${ASM_PACKAGE_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "${maintainer_address}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cross-assemblers for the Motorola 6805 (asm685) and 6800 (asm68)")
# The lines after the summary; each under 80 columns, as Debian wants
# (cpack indents them by one).
set(CPACK_PACKAGE_DESCRIPTION "Two-pass cross-assemblers for the Motorola 6805 family of microcontrollers
(asm685) and the 6800 microprocessor (asm68), sharing one command line,
source language and set of directives.
.
They write Motorola S-record or Intel HEX object files (one file, or one per
segment), paged listings with every diagnostic under its line and a symbol
table, and symbol files for debuggers and simulators. Segments with their own
origins let code be assembled for one address and stored at another.
.
Switches for build tools give an exit status on errors and diagnostics in the
FILE:LINE:COLUMN form that make, Vim and Visual Studio Code understand.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ASM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
