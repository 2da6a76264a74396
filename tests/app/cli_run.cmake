# Runs the studio with ARGS ("|"-separated) and requires exit code CODE and, when given,
# output matching EXPECT (a regular expression).
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
message("${out}${err}")
if(NOT result STREQUAL "${CODE}")
  message(FATAL_ERROR "exit code ${result}, expected ${CODE}")
endif()
if(DEFINED EXPECT AND NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "expected output missing: ${EXPECT}")
endif()
