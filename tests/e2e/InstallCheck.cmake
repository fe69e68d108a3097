# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh prefix and checks what lands where: the executable, its manual
# page, its desktop entry and AppStream description (both valid), and its icon in each size.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "cmake --install failed")
endif()
include(${SOURCE_DIR}/tests/e2e/InstalledFiles.cmake)
check_installed_files(${PREFIX})
file(REMOVE_RECURSE ${PREFIX})
