# Installs the build into a fresh prefix and checks that the executable, its desktop entry and
# its icon land in their usual places.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(expected bin/pendulix share/applications/pendulix.desktop share/icons/hicolor/32x32/apps/pendulix.png)
  if(NOT EXISTS ${PREFIX}/${expected})
    message(FATAL_ERROR "not installed: ${expected}")
  endif()
endforeach()
file(READ ${PREFIX}/share/applications/pendulix.desktop entry)
if(NOT entry MATCHES "Exec=pendulix" OR NOT entry MATCHES "Icon=pendulix")
  message(FATAL_ERROR "the desktop entry does not start pendulix with its icon")
endif()
file(REMOVE_RECURSE ${PREFIX})
