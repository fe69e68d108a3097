# SPDX-License-Identifier: GPL-3.0-or-later
# The rules of the layers that the include roots cannot enforce by themselves, checked on the
# #include lines under src/. Run in script mode (ctest runs it as layer_rules):
#   cmake -DSOURCE_DIR=<checkout> -P CheckLayers.cmake
#
# - The machine's libraries (SDL, FluidSynth, RtMidi, ALSA, FreeType, fontconfig, Xlib, libpulse,
#   PipeWire and its SPA, Ableton Link, asio) are included by backends only: their headers lie in /usr/include, within
#   every layer's reach.
# - A backend names its headers from src/ ("backends/sdl/Display.h"), and has os's public include
#   root within reach, since the seam's headers include some of it: it includes only backends/
#   headers, and of os only the seam (src/os/backend/os/): what os asks of it and what it may
#   call in os.
# - Nothing outside the backends names a backend's header.
# - A test-only header (in a testing/ folder) is included only from another testing/ folder:
#   nothing that the program compiles names one.
# - No file reaches into another folder by a relative path.
# - The operating system's own headers (POSIX, Linux, X11, Windows) are included only in a
#   platform folder (posix/, linux/, x11/, win32/), which CMake chooses per platform: everywhere
#   else the standard C++ library serves. A library header that only one platform has (libpulse,
#   ALSA) is the library's, and the backend that includes it is chosen by CMake as a whole.
# A header of the project's own is held to these rules however it is named, "os/X.h" or <os/X.h>:
# the backends have os's public include root within reach too.
set(machine_headers "^(SDL2?/|SDL[.]h|fluidsynth|rtmidi/|RtMidi|alsa/|ft2build[.]h|freetype|fontconfig/|X11/|pulse/|pipewire/|spa/|ableton/|asio)")
# Matched in lower case. <time.h> and <signal.h> stand for their POSIX parts (clock_gettime,
# sigaction): <ctime> and <csignal> are the standard library's. SDL_syswm.h brings in X11's or
# Windows' headers.
set(posix_headers "^(unistd|fcntl|pwd|grp|pthread|signal|sched|dirent|dlfcn|poll|termios|spawn|syslog|semaphore|netdb|libgen|glob|fnmatch|strings|syscall|err|execinfo|mqueue|aio|time)[.]h$|^(sys|linux|netinet|arpa|net|asm)/")
set(windows_headers "^(windows|winbase|winuser|wingdi|winerror|winnt|winreg|winsock2?|ws2tcpip|mmsystem|mmreg|mmdeviceapi|audioclient|avrt|objbase|combaseapi|shlobj|shellapi|shlwapi|knownfolders|aclapi|accctrl|sddl|dwmapi|timeapi|synchapi|processthreadsapi|fileapi|handleapi|io|direct|process|conio)[.]h$")
set(platform_headers "${posix_headers}|${windows_headers}|^x11/|^sdl_syswm[.]h$")

set(problems "")
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT files)
foreach(file IN LISTS files)
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include")
  set(in_backend FALSE)
  if(file MATCHES "^src/backends/")
    set(in_backend TRUE)
  endif()
  set(in_testing FALSE)
  if(file MATCHES "/testing/")
    set(in_testing TRUE)
  endif()
  set(in_platform_folder FALSE)
  if(file MATCHES "/(posix|linux|x11|win32)/")
    set(in_platform_folder TRUE)
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"].*" "\\1\\2" include "${line}")
    string(SUBSTRING "${include}" 0 1 bracket)
    string(SUBSTRING "${include}" 1 -1 header)
    set(ours FALSE)
    if(bracket STREQUAL "\"" OR header MATCHES "^(os|vcl|backends)/|(^|/)testing/")
      set(ours TRUE)
    endif()
    string(TOLOWER "${header}" lower_header)
    if(NOT ours AND NOT in_platform_folder AND lower_header MATCHES "${platform_headers}")
      string(APPEND problems "${file}: ${header} is the operating system's: platform folders only (posix/, linux/, x11/, win32/)\n")
    endif()
    if(header MATCHES "(^|/)[.][.]/")
      string(APPEND problems "${file}: ${header} is named by a relative path\n")
    elseif(header MATCHES "${machine_headers}" AND NOT in_backend)
      string(APPEND problems "${file}: ${header} belongs to the backends\n")
    elseif(ours AND header MATCHES "(^|/)testing/" AND NOT in_testing)
      string(APPEND problems "${file}: ${header} is for tests only\n")
    elseif(ours AND header MATCHES "^backends/" AND NOT in_backend)
      string(APPEND problems "${file}: ${header} is a backend's\n")
    elseif(in_backend AND ours)
      if(header MATCHES "^os/")
        if(NOT EXISTS ${SOURCE_DIR}/src/os/backend/${header})
          string(APPEND problems "${file}: ${header} is not in the seam between os and the backends (src/os/backend/os/)\n")
        endif()
      elseif(NOT header MATCHES "^backends/")
        string(APPEND problems "${file}: ${header} is above the backends\n")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes that break the layers' rules:\n${problems}")
endif()
list(LENGTH files count)
message(STATUS "${count} files under src/ keep the layers' rules")
