# SPDX-License-Identifier: GPL-3.0-or-later
# GoogleTest for the Windows build, made from Debian's sources (libgtest-dev puts them in
# /usr/src/googletest), since the cross compiler has no GoogleTest of its own. Its targets come
# as GTest::gtest and GTest::gtest_main, as find_package gives them natively.
set(PENDULIX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, for the Windows build")
if(NOT EXISTS ${PENDULIX_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${PENDULIX_GOOGLETEST_SOURCE}: install libgtest-dev")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# Windows' own threads and locks, not winpthreads'.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${PENDULIX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
