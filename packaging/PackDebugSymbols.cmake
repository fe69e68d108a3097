# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it made the package: makes pendulix-dbgsym, the debug symbols that
# SplitDebugSymbols.cmake kept aside, as Debian makes such a package (its documentation folder
# a link to the package's own, which it depends on in the same version), where cpack puts the
# package.
list(FILTER CPACK_PACKAGE_FILES INCLUDE REGEX "[.]deb$")
set(package ${CPACK_PACKAGE_FILES})
set(root ${CPACK_TOPLEVEL_DIRECTORY}/pendulix-dbgsym)
foreach(field Version Architecture Maintainer)
  execute_process(COMMAND dpkg-deb --field ${package} ${field} OUTPUT_VARIABLE ${field}
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endforeach()

file(GLOB_RECURSE debug_files RELATIVE ${root} ${root}/usr/*)
set(md5sums "")
set(bytes 0)
set(build_ids "")
foreach(file IN LISTS debug_files)
  file(MD5 ${root}/${file} sum)
  string(APPEND md5sums "${sum}  ${file}\n")
  file(SIZE ${root}/${file} size)
  math(EXPR bytes "${bytes} + ${size}")
  string(REGEX REPLACE ".*/([0-9a-f]+)/([0-9a-f]+)[.]debug$" "\\1\\2" build_id "${file}")
  list(APPEND build_ids ${build_id})
endforeach()
math(EXPR kibibytes "(${bytes} + 1023) / 1024")
string(REPLACE ";" " " build_ids "${build_ids}")

file(MAKE_DIRECTORY ${root}/usr/share/doc ${root}/DEBIAN)
file(CREATE_LINK pendulix ${root}/usr/share/doc/pendulix-dbgsym SYMBOLIC)
file(WRITE ${root}/DEBIAN/md5sums "${md5sums}")
file(WRITE ${root}/DEBIAN/control "Package: pendulix-dbgsym
Source: pendulix
Version: ${Version}
Auto-Built-Package: debug-symbols
Architecture: ${Architecture}
Maintainer: ${Maintainer}
Installed-Size: ${kibibytes}
Depends: pendulix (= ${Version})
Section: debug
Priority: optional
Description: debug symbols for pendulix
Build-Ids: ${build_ids}
")
execute_process(COMMAND dpkg-deb --root-owner-group --build ${root}
                        ${CPACK_PACKAGE_DIRECTORY}/pendulix-dbgsym_${Version}_${Architecture}.ddeb
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(failed)
  message(FATAL_ERROR "dpkg-deb could not make pendulix-dbgsym: ${said}")
endif()
