# Runs the studio with ARGS ("|"-separated) and requires exit code CODE and, when given,
# output matching EXPECT (a regular expression). The time-out is a ceiling for a hung run
# only: a self-test of seconds takes minutes in the sanitizer build on a loaded machine.
string(REPLACE "|" ";" args "${ARGS}")
execute_process(COMMAND ${PROGRAM} ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
message("${out}${err}")
if(NOT result STREQUAL "${CODE}")
  message(FATAL_ERROR "exit code ${result}, expected ${CODE}")
endif()
if(DEFINED EXPECT AND NOT "${out}${err}" MATCHES "${EXPECT}")
  message(FATAL_ERROR "expected output missing: ${EXPECT}")
endif()
