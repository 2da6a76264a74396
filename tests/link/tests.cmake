# The shipped program's own protocol check, run as a user would start it:
# exit code 0 and the pass line.
t388_add_test(link_protocol_selftest_cli offscreen
  ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:velquart-t388> -P ${CMAKE_CURRENT_LIST_DIR}/protocol_selftest_cli.cmake)
set_tests_properties(link_protocol_selftest_cli PROPERTIES TIMEOUT 60)
