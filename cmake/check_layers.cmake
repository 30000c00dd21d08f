# Fails when a file of the lower layers includes a header of the upper ones:
# core (with link), debug, files and dap never see ui/, platform/ or app/, so the
# simulator stays usable without a terminal.
#   cmake -DSOURCE_DIR=<src> [-DSTAMP=<file>] -P check_layers.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layers: SOURCE_DIR is not set")
endif()

set(faults "")
foreach(layer core link debug files dap)
  file(GLOB_RECURSE sources ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](ui|platform|app)/")
    foreach(line ${includes})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      string(STRIP "${line}" line)
      string(APPEND faults "\n  ${name}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "core, link, debug, files and dap may not include ui/, platform/ or app/:${faults}")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
