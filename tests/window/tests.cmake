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

# Input through the X server (Xlib and its test extension), as a user's keys and clicks
# arrive, and the desktop's windows found there. The desktop's own file dialog: one test runs
# under GTK's platform theme, where Qt hands the studio's QFileDialogs to GTK's file chooser;
# GTK itself it reads in-process from the library the theme has loaded, so neither the studio
# nor the tests link GTK.
find_package(X11 REQUIRED COMPONENTS Xtst)
add_library(t388desktopprobe STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DesktopDialogProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/DesktopDialogProbe.h)
target_link_libraries(t388desktopprobe PUBLIC Qt6::Core X11::X11 X11::Xtst ${CMAKE_DL_LIBS})
target_link_libraries(window_desktop_dialogs_gtk_xcb PRIVATE t388desktopprobe)
target_link_libraries(window_file_dialogs_xcb PRIVATE t388desktopprobe)
# The GTK test starts through the shipped main() (its cases replace the event loop), so what
# main() sets before the start-up is in force for it. main()'s exit code is then the test's:
# gtest's failure line fails it too, whatever main() does with the result.
include(${PROJECT_SOURCE_DIR}/tests/app/start_through_main.cmake)
t388_start_through_main(window_desktop_dialogs_gtk_xcb)
set_tests_properties(window_desktop_dialogs_gtk_xcb PROPERTIES FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
# Environment for GTK, this test only. NO_AT_BRIDGE: GTK's accessibility bridge would look for
# the accessibility bus over D-Bus, which a test session may lack, and warn; nothing here needs
# it. GSETTINGS_BACKEND=memory: GTK's file chooser stores its view settings on every opening,
# and dconf, with no session bus to reach, warns each time ("failed to commit changes to dconf").
set_property(TEST window_desktop_dialogs_gtk_xcb APPEND PROPERTY ENVIRONMENT
  "QT_QPA_PLATFORMTHEME=gtk3" "NO_AT_BRIDGE=1" "GSETTINGS_BACKEND=memory")
if(T388_SANITIZE)
  # GLib's loop dispatches every event of the studio, so its suppressions would hide any leak
  # of the studio's: they serve this test alone, added to the suite's own.
  set(gtk_suppressions ${CMAKE_CURRENT_BINARY_DIR}/lsan-desktop-dialogs-gtk.supp)
  file(READ ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp suite_suppressions)
  file(READ ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan-gtk.supp own_suppressions)
  file(WRITE ${gtk_suppressions} "${suite_suppressions}\n${own_suppressions}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp ${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan-gtk.supp)
  get_test_property(window_desktop_dialogs_gtk_xcb ENVIRONMENT gtk_environment)
  list(FILTER gtk_environment EXCLUDE REGEX "^LSAN_OPTIONS=")
  list(APPEND gtk_environment "LSAN_OPTIONS=suppressions=${gtk_suppressions}:print_suppressions=0")
  set_tests_properties(window_desktop_dialogs_gtk_xcb PROPERTIES ENVIRONMENT "${gtk_environment}")
endif()
