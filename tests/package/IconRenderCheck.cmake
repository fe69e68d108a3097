# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop icon's large pictures beside its scalable one as a vector renderer (librsvg) draws
# it at their sizes: the same shapes, as smooth. A picture blown up from a smaller one, or with
# coarser edges, strays from it; so does one drawn from other shapes.
#   cmake -DICONS=<the icons folder of a build> -DWORK_DIR=... -P IconRenderCheck.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(svg ${ICONS}/scalable/apps/pendulix.svg)
set(problems "")
foreach(size 128 256)
  set(ours ${ICONS}/${size}x${size}/apps/pendulix.png)
  set(rendered ${WORK_DIR}/rendered-${size}.png)
  execute_process(COMMAND rsvg-convert -w ${size} -h ${size} -o ${rendered} ${svg}
                  RESULT_VARIABLE failed ERROR_VARIABLE said)
  if(failed)
    message(FATAL_ERROR "rsvg-convert could not draw ${svg}: ${said}")
  endif()
  # ImageMagick prints the difference as "absolute (normalized)", on stderr.
  foreach(metric RMSE PAE)
    execute_process(COMMAND compare -metric ${metric} ${rendered} ${ours} null: ERROR_VARIABLE said)
    string(REGEX MATCH "\\(([0-9.e-]+)\\)" found "${said}")
    set(${metric} "${CMAKE_MATCH_1}")
  endforeach()
  # Distinct levels of coverage: a hard-edged picture has 2, one sampled 4 x 4 a pixel 17.
  execute_process(COMMAND convert ${ours} -alpha extract -format %k info: OUTPUT_VARIABLE levels)
  message(STATUS "${size}: root mean square difference ${RMSE}, largest ${PAE}, ${levels} levels of coverage")
  if(RMSE STREQUAL "" OR RMSE GREATER 0.001)
    string(APPEND problems "${size}: the picture strays from the scalable icon drawn at its size (RMSE ${RMSE})\n")
  endif()
  if(PAE STREQUAL "" OR PAE GREATER 0.1)
    string(APPEND problems "${size}: a pixel strays from the scalable icon drawn at its size (${PAE})\n")
  endif()
  if(NOT levels GREATER_EQUAL 32)
    string(APPEND problems "${size}: only ${levels} levels of coverage on the edges\n")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
