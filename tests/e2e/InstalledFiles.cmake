# What an installation of Pendulix holds under its prefix, checked by check_installed_files():
# the files in their places, the desktop entry and the AppStream description valid for the
# tools that read them, and each icon of the size its folder says.

function(png_size file width_var height_var)
  # The IHDR chunk's width and height, big-endian, right after the signature and its header.
  file(READ ${file} header OFFSET 16 LIMIT 8 HEX)
  string(SUBSTRING "${header}" 0 8 width)
  string(SUBSTRING "${header}" 8 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${width_var} ${width} PARENT_SCOPE)
  set(${height_var} ${height} PARENT_SCOPE)
endfunction()

function(check_installed_files prefix)
  set(icon_sizes 16 32 48 64 128 256)
  # share/pendulix/installed: what tells the program that it is installed (its settings go to
  # each user's own folder).
  set(expected bin/pendulix share/man/man1/pendulix.1.gz share/applications/pendulix.desktop
               share/metainfo/pendulix.metainfo.xml share/pendulix/installed)
  foreach(size IN LISTS icon_sizes)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/pendulix.png)
  endforeach()
  foreach(file IN LISTS expected)
    if(NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()

  foreach(size IN LISTS icon_sizes)
    png_size(${prefix}/share/icons/hicolor/${size}x${size}/apps/pendulix.png width height)
    if(NOT width EQUAL size OR NOT height EQUAL size)
      message(FATAL_ERROR "the ${size}x${size} icon is ${width} x ${height}")
    endif()
  endforeach()

  file(READ ${prefix}/share/applications/pendulix.desktop entry)
  foreach(line "Exec=pendulix" "Icon=pendulix" "StartupWMClass=pendulix")
    if(NOT entry MATCHES "\n${line}\n")
      message(FATAL_ERROR "the desktop entry lacks ${line}")
    endif()
  endforeach()
  execute_process(COMMAND desktop-file-validate ${prefix}/share/applications/pendulix.desktop
                  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(failed OR said)
    message(FATAL_ERROR "desktop-file-validate: ${said}")
  endif()
  # Errors only: the component id "pendulix" is not in reverse-DNS form, which the validator
  # warns about; it is kept, as it names the desktop entry.
  execute_process(COMMAND appstreamcli validate --no-net --no-color ${prefix}/share/metainfo/pendulix.metainfo.xml
                  OUTPUT_VARIABLE said ERROR_VARIABLE said)
  if(said MATCHES "(^|\n)E: ")
    message(FATAL_ERROR "appstreamcli validate: ${said}")
  endif()

  execute_process(COMMAND gzip -t ${prefix}/share/man/man1/pendulix.1.gz RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the manual page is not a gzip file")
  endif()
endfunction()
