# SPDX-License-Identifier: GPL-3.0-or-later
# Every X server that a test, a benchmark or a script starts picks its own display and says which
# (Xvfb -displayfd), and nothing names a display by its number: a number looked for or guessed
# free can be another program's display, whose windows a test would then drive. Run in script
# mode (ctest runs it as x_server_displays):
#   cmake -DSOURCE_DIR=<checkout> -P CheckXServerDisplays.cmake
set(servers "Xvfb|Xephyr|Xnest|Xorg|Xwayland|xvfb-run|startx|xinit")
# A server started: its name as a program in a string ("Xvfb", C++ and CMake) or as a command
# (the start of a shell line or after ;, &, |, ( or `).
set(started_from_code "\"(${servers})\"")
set(started_from_shell "(^|[;&|(`][ \t]*)(exec[ \t]+)?(${servers})([ \t]|$)")
# A display by number: a string of one (":1", ":99.0"), or DISPLAY set to one.
set(display_by_number "\":[0-9]+([.][0-9]+)?\"|DISPLAY=[A-Za-z0-9.-]*:[0-9]")

set(problems "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/tests/* ${SOURCE_DIR}/bench/* ${SOURCE_DIR}/scripts/* ${SOURCE_DIR}/cmake/* ${SOURCE_DIR}/.ci/*
     ${SOURCE_DIR}/tools/*)
file(GLOB top_level RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.sh ${SOURCE_DIR}/CMakeLists.txt)
list(APPEND files ${top_level})
list(FILTER files EXCLUDE REGEX "[.](png|bmp|ico|svg|wav|sf2)$|^cmake/CheckXServerDisplays[.]cmake$")
list(SORT files)
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} lines)
  set(starts FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" code)
    if(code MATCHES "^(#|//)")
      continue()  # a comment
    endif()
    if(code MATCHES "${started_from_code}" OR (file MATCHES "([.]sh|/run)$" AND code MATCHES "${started_from_shell}"))
      set(starts TRUE)
    endif()
    if(code MATCHES "${display_by_number}")
      string(APPEND problems "${file}: names a display by its number: ${code}\n")
    endif()
  endforeach()
  if(starts)
    file(READ ${SOURCE_DIR}/${file} text)
    string(FIND "${text}" "-displayfd" at)
    if(at EQUAL -1)
      string(APPEND problems "${file}: starts an X server that does not pick its own display (-displayfd)\n")
    endif()
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "X servers and displays that a test could share with another program:\n${problems}")
endif()
message(STATUS "every X server started from the tests, benchmarks and scripts picks its own display")
