# The shipped program's command-line switches, started as a user would start them.
# t388_cli_test(<name> <platform> <args> <code> <expect> [<program>]): the program is
# velquart-t388 unless another target is named.
function(t388_cli_test name platform args code expect)
  set(program velquart-t388)
  if(ARGC GREATER 5)
    set(program ${ARGV5})
  endif()
  t388_add_test(${name} ${platform}
    ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DARGS=${args}" -DCODE=${code}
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

# main() hands the studio's exit code on: the program built from main.cpp as it ships, with its
# self-tests made to fail (broken_self_tests_main.cpp), ends with the codes the README gives.
include(${CMAKE_CURRENT_LIST_DIR}/start_through_main.cmake)
add_executable(app_main_broken_selftests ${CMAKE_CURRENT_LIST_DIR}/broken_self_tests_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StudioMainWrap.h)
target_link_libraries(app_main_broken_selftests PRIVATE t388core VelquartStudioplugin
  Qt6::Quick Qt6::QuickControls2 Qt6::Widgets)
t388_start_through_main(app_main_broken_selftests)
add_dependencies(app_main_broken_selftests t388-fresh-home)
t388_cli_test(app_main_protocol_selftest_fails offscreen "--protocol-self-test" 3
  "T388 protocol self-test failed: heartbeat frame mismatch" app_main_broken_selftests)
t388_cli_test(app_main_font_selftest_fails offscreen "--font-self-test" 6
  "Embedded Plus Jakarta Sans self-test failed" app_main_broken_selftests)
