# The whole-window harness: every window test links it. Window tests show real windows
# on the shared X server and take turns with the other window tests (keyboard focus).
add_library(t388windowharness STATIC
  ${CMAKE_CURRENT_LIST_DIR}/WindowHarness.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowHarness.h)
target_link_libraries(t388windowharness PUBLIC t388testsupport VelquartStudioplugin
  Qt6::Quick Qt6::QuickControls2 Qt6::Test)

file(GLOB T388_WINDOW_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(window_test IN LISTS T388_WINDOW_TESTS)
  get_filename_component(window_name ${window_test} NAME_WE)
  string(REGEX REPLACE "^test_" "window_" window_name ${window_name})
  target_link_libraries(${window_name} PRIVATE t388windowharness)
  set_tests_properties(${window_name} PROPERTIES RESOURCE_LOCK t388_x11_focus)
endforeach()
