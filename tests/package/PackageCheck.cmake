# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the Debian package that PackageBuild.cmake made as Debian's tools judge it: lintian at
# its most demanding (experimental, informational and pedantic tags) finds no error, no warning
# and no other tag than those accepted below, each for its reason. Then, unpacked into a
# throw-away root: its dependencies found from the executable's libraries, the executable
# stripped and built with Debian's hardening, its debug symbols in the companion package, the
# program's --version, and the files in their places.
#   cmake -DOUT_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DVERSION=... -P PackageCheck.cmake
file(GLOB package ${OUT_DIR}/*.deb)
file(GLOB debug_symbols ${OUT_DIR}/*.ddeb)
if(NOT package OR NOT debug_symbols)
  message(FATAL_ERROR "no package and debug symbols in ${OUT_DIR}: run package_build first")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(problems "")
function(problem text)
  set(problems "${problems}${text}\n" PARENT_SCOPE)
endfunction()

# ---- lintian
# Tags below error and warning that the packages may carry, each for its reason. None at
# present: add a tag here only with the reason it is right for this package.
set(accepted_tags "")
execute_process(COMMAND lintian -EvIL +pedantic ${package} ${debug_symbols}
                RESULT_VARIABLE failed OUTPUT_VARIABLE report ERROR_VARIABLE errors)
string(REGEX MATCHALL "(^|\n)[EWIPXO]: [^\n]*" tags "${report}")
set(found "")
foreach(line IN LISTS tags)
  string(STRIP "${line}" line)
  string(REGEX MATCH "^([EWIPXO]): [^ ]+( [a-z]+)?: ([^ ]+)" parsed "${line}")
  set(level ${CMAKE_MATCH_1})
  set(tag ${CMAKE_MATCH_3})
  list(FIND accepted_tags ${tag} accepted)
  if(level MATCHES "[EW]" OR accepted LESS 0)
    string(APPEND found "  ${line}\n")
  endif()
endforeach()
# It ends with 2 when it finds errors (its --fail-on), with 1 when it could not look at the
# packages at all; a lintian that cannot be run gives a message in place of a number.
if(NOT failed EQUAL 0 AND NOT failed EQUAL 2)
  problem("lintian could not look at the packages (${failed}): ${errors}")
endif()
if(found)
  problem("lintian -EvIL +pedantic:\n${found}")
elseif(failed EQUAL 2)
  problem("lintian ended with 2, finding errors, but no tag was read from:\n${report}")
endif()

# ---- The package's fields
foreach(field Depends Description Maintainer)
  execute_process(COMMAND dpkg-deb --field ${package} ${field} OUTPUT_VARIABLE ${field})
endforeach()
foreach(library libsdl2-2.0-0 libfluidsynth3 librtmidi6 libpipewire-0.3-0 libx11-6 libstdc\\+\\+6)
  if(NOT Depends MATCHES "${library} \\(>= ")
    problem("the package does not depend on ${library}: ${Depends}")
  endif()
endforeach()
if(NOT Description MATCHES "^metronome")
  problem("the package's description does not say metronome where people search: ${Description}")
endif()

# ---- Unpacked
set(root ${WORK_DIR}/root)
execute_process(COMMAND dpkg -x ${package} ${root} RESULT_VARIABLE failed)
execute_process(COMMAND dpkg -x ${debug_symbols} ${root} RESULT_VARIABLE failed_too)
if(failed OR failed_too)
  message(FATAL_ERROR "dpkg -x failed")
endif()
set(executable ${root}/usr/bin/pendulix)

execute_process(COMMAND ${executable} --version
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE errors)
if(failed OR NOT said MATCHES "^pendulix ${VERSION}\nCopyright ")
  problem("pendulix --version from the package gave status ${failed}: ${said}${errors}")
endif()
# Bug reports go where the package says its maintainers are.
execute_process(COMMAND ${executable} --help OUTPUT_VARIABLE said)
string(REGEX MATCH "<([^>]+)>" address "${Maintainer}")
if(NOT said MATCHES "\nReport bugs to: ${CMAKE_MATCH_1}\n")
  problem("--help does not send bug reports to the maintainers, ${Maintainer}:\n${said}")
endif()

# Stripped, with the hardening that Debian builds with: a position-independent executable
# (type DYN), a read-only relocation table bound at start-up (GNU_RELRO, BIND_NOW), a stack
# protector and fortified functions (their checking variants are what it calls).
execute_process(COMMAND readelf --wide --file-header --program-headers --section-headers --dynamic
                        --dyn-syms --notes ${executable}
                OUTPUT_VARIABLE elf)
foreach(section .symtab .debug_info)
  if(elf MATCHES " \\${section} ")
    problem("the executable is not stripped: it has ${section}")
  endif()
endforeach()
set(hardening
  "position-independent (type DYN)" "Type: +DYN"
  "read-only relocations (GNU_RELRO)" "GNU_RELRO"
  "relocations bound at start-up (BIND_NOW)" "\\(FLAGS\\)[^\n]*BIND_NOW"
  "a stack protector" "__stack_chk_fail"
  "fortified functions" "__[a-z]+_chk[@ ]")
while(hardening)
  list(POP_FRONT hardening feature sign)
  if(NOT elf MATCHES "${sign}")
    problem("the executable is not built with Debian's hardening: it lacks ${feature}")
  endif()
endwhile()
# Its debug symbols, found by its build id, in the companion package.
if(NOT elf MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  problem("the executable has no build id")
elseif(NOT EXISTS ${root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  problem("pendulix-dbgsym lacks usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()

include(${SOURCE_DIR}/tests/e2e/InstalledFiles.cmake)
check_installed_files(${root}/usr)
file(SIZE ${executable} size)
file(SIZE ${package} package_size)
message(STATUS "the executable: ${size} bytes stripped; the package: ${package_size} bytes")
file(REMOVE_RECURSE ${WORK_DIR})
