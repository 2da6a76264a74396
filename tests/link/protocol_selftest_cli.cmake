# Runs "<program> --protocol-self-test" and requires exit code 0 and the pass line.
execute_process(COMMAND ${PROGRAM} --protocol-self-test
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
message("${out}${err}")
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "exit code ${result}, expected 0")
endif()
if(NOT "${out}${err}" MATCHES "T388 protocol \\+ RX parser self-test passed")
  message(FATAL_ERROR "pass line missing")
endif()
