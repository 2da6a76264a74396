# The shipped program's command-line switches, started as a user would start them.
function(t388_cli_test name platform args code expect)
  t388_add_test(${name} ${platform}
    ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:velquart-t388> "-DARGS=${args}" -DCODE=${code}
    "-DEXPECT=${expect}" -P ${CMAKE_CURRENT_LIST_DIR}/cli_run.cmake)
  set_tests_properties(${name} PROPERTIES TIMEOUT 660)
endfunction()

t388_cli_test(app_cli_font_selftest offscreen "--font-self-test" 0 "Embedded Plus Jakarta Sans self-test passed")
# The interface navigation renders real windows: X server, one window test at a time.
t388_cli_test(app_cli_engine_selftest xcb "--engine-self-test" 0
  "Engine hydration \\+ UI section navigation self-test passed")
t388_cli_test(app_cli_trace_engine_selftest xcb "--trace-t388|--engine-self-test" 0 "T388 unmapped music\\.bassDb")
set_tests_properties(app_cli_engine_selftest app_cli_trace_engine_selftest PROPERTIES RESOURCE_LOCK t388_x11_focus)
set_tests_properties(app_startup_time_xcb PROPERTIES RESOURCE_LOCK t388_x11_focus)
