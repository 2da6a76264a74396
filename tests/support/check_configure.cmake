# Configures the project afresh with the given options ("|"-separated) in a scratch folder
# and requires that it succeeds: every build option the project offers must configure.
#
#   cmake -DSOURCE=<project> -DSCRATCH=<folder> -DGENERATOR=<generator> -DCXX=<compiler>
#         "-DOPTIONS=-DT388_BUILD_BENCH=OFF|..." -P check_configure.cmake
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE "${SCRATCH}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${SCRATCH}" -G "${GENERATOR}" "-DCMAKE_CXX_COMPILER=${CXX}"
          --log-level=WARNING ${options}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
file(REMOVE_RECURSE "${SCRATCH}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "configuring with ${options} failed (${result}):\n${out}${err}")
endif()
message("configured with ${options}")
