# SPDX-License-Identifier: GPL-3.0-or-later
# Whether the shared code compiles for Windows, and whether the seam between os and the
# backends stands beside Windows' own headers, asked of the Windows cross compiler with
# -fsyntax-only. Run in script mode (ctest runs it as windows_syntax_check):
#   cmake -DCOMPILER=<x86_64-w64-mingw32-g++-posix> -DSOURCE_DIR=<checkout> -DWORK_DIR=<folder>
#         -DUNITS=<units.cmake> -P CheckWindowsSyntax.cmake
#
# UNITS (written by the build, tests/CMakeLists.txt) names, for each folder of shared code, the
# include folders, definitions and options of the target that compiles it, and the same for the
# seam's headers and for the Link backend. Checked:
# - every .cpp of src/app, src/vcl and src/os outside the platform folders (posix/, linux/,
#   x11/): platform code lives in a platform folder;
# - for each header of the seam (src/os/backend/os/), a file that includes <windows.h> and then
#   that header: a backend on Windows includes both;
# - the Link backend against Link's headers as they are, whose Windows side includes <Windows.h>,
#   <WinSock2.h> and <WS2tcpip.h>, in a folder (LINK_INCLUDES) of Link's and asio's headers alone
#   beside those names: the cross compiler's headers are named in lower case.
include(${UNITS})

if(NOT COMPILER)
  message(FATAL_ERROR "No Windows cross compiler (x86_64-w64-mingw32-g++-posix): scripts/install-deps.sh test installs it")
endif()

set(problems "")
set(failed 0)

# The machine's own header folders hold Linux's headers, which the cross compiler has its own of.
function(windows_include_flags out)
  set(flags "")
  foreach(folder IN LISTS ARGN)
    if(NOT folder MATCHES "^/usr(/local)?/include/?$")
      list(APPEND flags -I${folder})
    endif()
  endforeach()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# Sanitizers are the native build's choice; the check compiles with the rest of its options.
function(windows_compile_options out)
  list(FILTER ARGN EXCLUDE REGEX "^-f(no-)?sanitize")
  set(${out} ${ARGN} PARENT_SCOPE)
endfunction()

# Compiles `file` with the flags of unit `unit` (as UNITS names them) and `extra` flags.
function(check_syntax file unit what)
  windows_include_flags(includes ${${unit}_includes})
  windows_compile_options(options ${${unit}_options})
  set(definitions "")
  foreach(definition IN LISTS ${unit}_definitions)
    list(APPEND definitions -D${definition})
  endforeach()
  execute_process(
    COMMAND ${COMPILER} -std=c++${CXX_STANDARD} -fsyntax-only ${options} ${definitions} ${ARGN}
            ${includes} ${file}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    math(EXPR failed "${failed} + 1")
    set(failed ${failed} PARENT_SCOPE)
    set(problems "${problems}${what} does not compile for Windows:\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

# The shared code, each file with the target of the deepest folder that holds it.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/app/*.cpp ${SOURCE_DIR}/src/vcl/*.cpp
     ${SOURCE_DIR}/src/os/*.cpp)
list(FILTER sources EXCLUDE REGEX "/(posix|linux|x11)/")
list(SORT sources)
set(shared_files 0)
foreach(source IN LISTS sources)
  set(unit "")
  set(unit_folder "")
  foreach(candidate IN LISTS unit_names)
    string(LENGTH "${${candidate}_folder}" length)
    string(LENGTH "${unit_folder}" best)
    if(source MATCHES "^${${candidate}_folder}/" AND length GREATER best)
      set(unit ${candidate})
      set(unit_folder ${${candidate}_folder})
    endif()
  endforeach()
  check_syntax(${SOURCE_DIR}/${source} ${unit} ${source})
  math(EXPR shared_files "${shared_files} + 1")
endforeach()
math(EXPR shared_passed "${shared_files} - ${failed}")

# Each seam header after <windows.h>.
file(MAKE_DIRECTORY ${WORK_DIR}/probes)
file(GLOB seam_headers RELATIVE ${SOURCE_DIR}/src/os/backend ${SOURCE_DIR}/src/os/backend/os/*.h)
list(SORT seam_headers)
set(failed_before_probes ${failed})
foreach(header IN LISTS seam_headers)
  get_filename_component(name ${header} NAME_WE)
  set(probe ${WORK_DIR}/probes/${name}BesideWindows.cpp)
  file(WRITE ${probe} "#include <windows.h>\n\n#include \"${header}\"\n")
  check_syntax(${probe} seam "${header} after <windows.h>")
endforeach()
list(LENGTH seam_headers seam_count)
math(EXPR seam_passed "${seam_count} - (${failed} - ${failed_before_probes})")

# The Link backend, as it is compiled for Windows.
file(REMOVE_RECURSE ${LINK_INCLUDES})
file(MAKE_DIRECTORY ${LINK_INCLUDES})
foreach(entry IN ITEMS ableton asio asio.hpp)
  file(CREATE_LINK ${LINK_HEADERS}/${entry} ${LINK_INCLUDES}/${entry} SYMBOLIC)
endforeach()
foreach(name IN ITEMS Windows WinSock2 WS2tcpip)
  string(TOLOWER ${name} lower)
  file(WRITE ${LINK_INCLUDES}/${name}.h "#include <${lower}.h>\n")
endforeach()
list(TRANSFORM link_definitions REPLACE "^LINK_PLATFORM_[A-Z]+=" "LINK_PLATFORM_WINDOWS=")
check_syntax(${SOURCE_DIR}/src/backends/link/LinkSession.cpp link "src/backends/link/LinkSession.cpp"
             -isystem ${LINK_INCLUDES})

message(STATUS "${shared_passed} of ${shared_files} files of src/app, src/vcl and src/os compile for Windows")
message(STATUS "${seam_passed} of ${seam_count} seam headers stand beside <windows.h>")
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
