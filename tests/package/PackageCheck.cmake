# Makes the Debian package with cpack, checks that its dependencies were found from the
# executable's libraries, unpacks it into a throw-away root, runs the program's --version there
# and checks the files, then removes everything it made.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DSOURCE_DIR=... -DCPACK=... -DVERSION=... -P PackageCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G DEB -B ${WORK_DIR}/out WORKING_DIRECTORY ${BUILD_DIR}
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
file(GLOB packages ${WORK_DIR}/out/*.deb)
list(LENGTH packages count)
if(failed OR NOT count EQUAL 1)
  message(FATAL_ERROR "cpack -G DEB made no package:\n${said}")
endif()

execute_process(COMMAND dpkg-deb --field ${packages} Depends OUTPUT_VARIABLE depends)
foreach(library libsdl2-2.0-0 libfluidsynth3 librtmidi6 libx11-6 libstdc\\+\\+6)
  if(NOT depends MATCHES "${library} \\(>= ")
    message(FATAL_ERROR "the package does not depend on ${library}: ${depends}")
  endif()
endforeach()

execute_process(COMMAND dpkg -x ${packages} ${WORK_DIR}/root RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "dpkg -x failed")
endif()
execute_process(COMMAND ${WORK_DIR}/root/usr/bin/pendulix --version
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE errors)
if(failed OR NOT said STREQUAL "pendulix ${VERSION}\n")
  message(FATAL_ERROR "pendulix --version from the package gave status ${failed}: ${said}${errors}")
endif()
include(${SOURCE_DIR}/tests/e2e/InstalledFiles.cmake)
check_installed_files(${WORK_DIR}/root/usr)
file(REMOVE_RECURSE ${WORK_DIR})
