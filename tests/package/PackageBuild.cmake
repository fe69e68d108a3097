# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian package as it ships: a release build of the source tree of its own (no
# sanitizer; Debian's hardening flags), kept between runs so that the next one builds only what
# changed, and cpack -G DEB, which leaves the package and its debug-symbols companion in OUT_DIR.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DOUT_DIR=... -DCPACK=... -P PackageBuild.cmake
cmake_host_system_information(RESULT processors QUERY NUMBER_OF_LOGICAL_CORES)
foreach(step "configure;${CMAKE_COMMAND};-S;${SOURCE_DIR};-B;${BUILD_DIR};-DCMAKE_BUILD_TYPE=Release"
             "build;${CMAKE_COMMAND};--build;${BUILD_DIR};-j;${processors}")
  list(POP_FRONT step name)
  execute_process(COMMAND ${step} RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "the release build's ${name} step failed:\n${said}")
  endif()
endforeach()

file(REMOVE_RECURSE ${OUT_DIR})
execute_process(COMMAND ${CPACK} -G DEB -B ${OUT_DIR} WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(GLOB packages ${OUT_DIR}/*.deb ${OUT_DIR}/*.ddeb)
list(LENGTH packages count)
if(failed OR NOT count EQUAL 2)
  message(FATAL_ERROR "cpack -G DEB made ${count} packages, not the package and its debug symbols:\n${said}")
endif()
foreach(package IN LISTS packages)
  file(SIZE ${package} size)
  get_filename_component(name ${package} NAME)
  message(STATUS "${name}: ${size} bytes")
endforeach()
