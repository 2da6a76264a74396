# Qt Quick Test suite of the interface components: one executable; every tst_*.qml
# in this folder becomes its own ctest entry "qml_<name>" (picked up when cmake re-globs).
add_executable(qml_tests
  ${CMAKE_CURRENT_LIST_DIR}/qmltests_main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QmlTestSupport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QmlTestSupport.h)
target_link_libraries(qml_tests PRIVATE VelquartStudioplugin t388core
  Qt6::QuickTest Qt6::Quick Qt6::QuickControls2 Qt6::Qml Qt6::Gui Qt6::Widgets)

file(GLOB T388_QML_TEST_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.qml)
foreach(qml_test IN LISTS T388_QML_TEST_FILES)
  get_filename_component(qml_name ${qml_test} NAME_WE)
  string(REGEX REPLACE "^tst_" "" qml_name ${qml_name})
  # Rendering (multisampled icons, grabbed images) needs the X server. The suite shares one
  # X server, where a window of a parallel test would take the keyboard focus away (and
  # with it every item's active focus): tests with windows take turns.
  t388_add_test(qml_${qml_name} xcb qml_tests -input ${qml_test})
  set_tests_properties(qml_${qml_name} PROPERTIES RESOURCE_LOCK t388_x11_focus)
endforeach()

# The EQ card's frame-time measurement shows a window too.
set_tests_properties(qml_section_eq_drag_frame_time_xcb PROPERTIES RESOURCE_LOCK t388_x11_focus)

# No QML test uses the frame wait that races the render thread (see the script).
t388_add_test(qml_frame_waits_check offscreen
  ${CMAKE_COMMAND} -DQML_TEST_DIR=${CMAKE_CURRENT_LIST_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_frame_waits.cmake)

# The QML module passes qmllint without a warning (qml/.qmllint.ini and the script say
# which reports of Qt 6.4's qmllint are let through and why).
t388_add_test(qml_lint offscreen
  ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${CMAKE_CURRENT_LIST_DIR}/check_qmllint.cmake)
set_tests_properties(qml_lint PROPERTIES TIMEOUT 600)
