# SPDX-License-Identifier: GPL-3.0-or-later
# The hardening that Debian builds its packages with, for optimized builds without a sanitizer:
# the flags dpkg-buildflags gives with all hardening features on (fortified string and memory
# functions, a strong stack protector, a read-only relocation table bound at start-up), and a
# position-independent executable. Without dpkg-buildflags (a machine without dpkg-dev), the
# same flags by name. Included before any target is made.
if(PENDULIX_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
  # The sanitizers bring checks of their own, which fortified functions would hide calls from;
  # a debug build keeps its code unoptimized, and fortifying needs optimization.
  return()
endif()

# Windows: an image that may be loaded anywhere, at a high address, whose data is never run;
# GNU ld's defaults for mingw since binutils 2.36, asked for by name.
if(WIN32)
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va")
  return()
endif()

include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run from the source folder: its -ffile-prefix-map names it, so that file names in the
    # debug information do not depend on where the tree was checked out.
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            ${DPKG_BUILDFLAGS} --get ${kind}
                    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                    OUTPUT_VARIABLE ${kind} OUTPUT_STRIP_TRAILING_WHITESPACE)
  endforeach()
else()
  set(CPPFLAGS "-D_FORTIFY_SOURCE=2")
  set(CXXFLAGS "-g -O2 -fstack-protector-strong -Wformat -Werror=format-security")
  set(LDFLAGS "-Wl,-z,relro -Wl,-z,now")
endif()

# Ahead of the build type's own flags, as Debian's tools pass them: a Release build's -O3 still
# wins over the -O2 among them, and -g keeps the debug information that the package's
# debug-symbols companion is made of.
string(APPEND CMAKE_CXX_FLAGS " ${CPPFLAGS} ${CXXFLAGS}")
string(APPEND CMAKE_EXE_LINKER_FLAGS " ${LDFLAGS}")
string(APPEND CMAKE_SHARED_LINKER_FLAGS " ${LDFLAGS}")
