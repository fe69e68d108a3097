# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the files that go into a package as they stand in the source tree, where they are read
# too: the licence, the manual page, the desktop entry, the AppStream description and the
# changelog. Each names the version of the project where it shows one, and "metronome" where
# people search; the manual page has its sections in the order man-pages(7) gives and tells of
# every environment variable the program reads.
#   cmake -DSOURCE_DIR=... -DVERSION=... -P PackagingFilesCheck.cmake
set(problems "")
function(problem text)
  set(problems "${problems}${text}\n" PARENT_SCOPE)
endfunction()

set(packaging ${SOURCE_DIR}/packaging)
set(app_id org.pendulix.pendulix)

# The licence's published text, as Debian keeps it.
if(EXISTS /usr/share/common-licenses/GPL-3)
  file(SHA256 /usr/share/common-licenses/GPL-3 published)
  file(SHA256 ${SOURCE_DIR}/LICENSE ours)
  if(NOT ours STREQUAL published)
    problem("LICENSE is not the text of /usr/share/common-licenses/GPL-3")
  endif()
endif()

# Nothing left for a build to fill in: these files are read as they are.
file(GLOB packaging_files ${packaging}/*)
foreach(file IN LISTS packaging_files)
  file(READ ${file} text)
  if(text MATCHES "@[A-Za-z_]+@")
    problem("${file} holds ${CMAKE_MATCH_0}, which nothing fills in")
  endif()
endforeach()

# ---- The manual page
file(READ ${packaging}/pendulix.1 manual)
if(NOT manual MATCHES "^\\.TH PENDULIX 1 [0-9-]+ \"Pendulix ([^\"]*)\"")
  problem("pendulix.1: no .TH line with \"Pendulix <version>\"")
elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  problem("pendulix.1 says version ${CMAKE_MATCH_1}, the project is ${VERSION}")
endif()
string(REGEX MATCH "\\.SH NAME\n[^\n]*" name_line "${manual}")
if(NOT name_line MATCHES "metronome")
  problem("pendulix.1: the NAME line (what apropos finds) does not say metronome: ${name_line}")
endif()

# The sections that man-pages(7) names, in its order; a page leaves out what it does not need.
set(section_order NAME LIBRARY SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS "EXIT STATUS"
    "RETURN VALUE" ERRORS ENVIRONMENT FILES ATTRIBUTES VERSIONS STANDARDS HISTORY NOTES
    CAVEATS BUGS EXAMPLES AUTHORS "REPORTING BUGS" COPYRIGHT "SEE ALSO")
string(REGEX MATCHALL "\n\\.SH [^\n]*" headings "\n${manual}")
set(last_place -1)
set(last_heading "")
foreach(heading IN LISTS headings)
  string(REGEX REPLACE "^\n\\.SH \"?([^\"]*)\"?$" "\\1" heading "${heading}")
  list(FIND section_order "${heading}" place)
  if(place LESS 0)
    problem("pendulix.1: section ${heading} is none that man-pages(7) names")
  elseif(place LESS_EQUAL last_place)
    problem("pendulix.1: section ${heading} comes after ${last_heading}")
  endif()
  set(last_place ${place})
  set(last_heading "${heading}")
endforeach()
foreach(required NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES "REPORTING BUGS"
        COPYRIGHT "SEE ALSO")
  list(FIND headings "\n.SH ${required}" found)
  if(found LESS 0)
    problem("pendulix.1 has no ${required} section")
  endif()
endforeach()

string(REGEX MATCH "\n\\.SH SEE ALSO\n.*" see_also "${manual}")
foreach(page aconnect fluidsynth)
  if(NOT see_also MATCHES "\\.BR ${page} \\(1\\)")
    problem("pendulix.1: SEE ALSO does not name ${page}(1)")
  endif()
endforeach()
if(NOT manual MATCHES "Ctrl\\+Q")
  problem("pendulix.1 does not tell of Ctrl+Q")
endif()

# Every environment variable that the program's code reads, by getenv or a helper around it
# (Environment("GDK_SCALE"), HasEnvironment("DISPLAY")), is told of under ENVIRONMENT.
string(FIND "${manual}" "\n.SH ENVIRONMENT\n" start)
set(environment_section "")
if(start GREATER_EQUAL 0)
  math(EXPR start "${start} + 16")  # from the line break before its first line
  string(SUBSTRING "${manual}" ${start} -1 environment_section)
  string(FIND "${environment_section}" "\n.SH " end)
  string(SUBSTRING "${environment_section}" 0 ${end} environment_section)
endif()
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(variables "")
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "[Ee]nv[A-Za-z]*\\(\"[A-Z][A-Z0-9_]*\"\\)")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "[Ee]nv[A-Za-z]*\\(\"[A-Z][A-Z0-9_]*\"\\)" calls "${line}")
    foreach(call IN LISTS calls)
      string(REGEX REPLACE ".*\\(\"([A-Z0-9_]+)\"\\)" "\\1" variable "${call}")
      list(APPEND variables ${variable})
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES variables)
list(LENGTH variables count)
if(count LESS 5)
  problem("found only ${count} environment variables in src/ (${variables}): is the search still right?")
endif()
foreach(variable IN LISTS variables)
  if(NOT environment_section MATCHES "\n\\.TP\n\\.BR? ([^\n]*[ \"])?${variable}[ ,\n\"]")
    problem("pendulix.1: ENVIRONMENT does not tell of ${variable}, which the program reads")
  endif()
endforeach()

# ---- The desktop entry
file(READ ${packaging}/${app_id}.desktop entry)
if(NOT entry MATCHES "\nGenericName=[^\n]*Metronome")
  problem("${app_id}.desktop: GenericName does not say Metronome")
endif()
string(REGEX MATCH "\nKeywords=[^\n]*" keywords "${entry}")
foreach(word metronome tempo beat click practice)
  if(NOT keywords MATCHES "[=;]${word};")
    problem("${app_id}.desktop: Keywords lacks ${word}")
  endif()
endforeach()
# Docks match the window to its entry by the window's class, which is the program's name.
if(NOT entry MATCHES "\nStartupWMClass=pendulix\n")
  problem("${app_id}.desktop: StartupWMClass is not pendulix")
endif()

# ---- The AppStream description
file(READ ${packaging}/${app_id}.metainfo.xml metainfo)
foreach(element "<id>${app_id}</id>" "<metadata_license>FSFAP</metadata_license>"
        "<project_license>GPL-3.0-or-later</project_license>"
        "<developer_name>The Pendulix developers</developer_name>" "<url type=\"homepage\">"
        "<launchable type=\"desktop-id\">${app_id}.desktop</launchable>"
        "<keyword>metronome</keyword>" "<release version=\"${VERSION}\"")
  string(FIND "${metainfo}" "${element}" at)
  if(at LESS 0)
    problem("${app_id}.metainfo.xml lacks ${element}")
  endif()
endforeach()
foreach(part summary description)
  string(REGEX MATCH "<${part}>.*</${part}>" text "${metainfo}")
  if(NOT text MATCHES "[Mm]etronome")
    problem("${app_id}.metainfo.xml: the ${part} does not say metronome")
  endif()
endforeach()

# ---- The changelog: its latest entry is this version's.
file(STRINGS ${packaging}/changelog first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^pendulix \\(${VERSION}\\) ")
  problem("changelog: the latest entry is not for ${VERSION}: ${first_line}")
endif()

# ---- The README tells of Ctrl+Q too.
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "Ctrl\\+Q")
  problem("README.md does not tell of Ctrl+Q")
endif()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
