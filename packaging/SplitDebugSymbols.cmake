# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack before it packs what it staged: strips the executable as Debian's dh_strip does
# and keeps its debug information aside, named by its build id where debuggers look for it, for
# PackDebugSymbols.cmake to make the companion package pendulix-dbgsym of.
# (cpack's own debuginfo package lists its files in md5sums by the path they were staged at,
# and leaves the executable's .comment section in place: lintian refuses both.)
set(executable ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/pendulix)
set(debug_root ${CPACK_TOPLEVEL_DIRECTORY}/pendulix-dbgsym)
file(REMOVE_RECURSE ${debug_root})

execute_process(COMMAND ${CPACK_PENDULIX_READELF} --notes ${executable} OUTPUT_VARIABLE notes)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${executable} has no build id to name its debug symbols by")
endif()
set(debug_file ${debug_root}/usr/lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
get_filename_component(debug_folder ${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_folder})

foreach(step "${CPACK_PENDULIX_OBJCOPY};--only-keep-debug;--compress-debug-sections;${executable};${debug_file}"
             "${CPACK_PENDULIX_STRIP};--remove-section=.comment;--remove-section=.note;${executable}")
  execute_process(COMMAND ${step} RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "${step}: ${said}")
  endif()
endforeach()
file(CHMOD ${debug_file} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
