# A sanitizer build on a loaded machine has been seen to take four minutes to end a window
# program after a test of twenty seconds.
set(T388_PRIVATE_HOME_RUN_TIMEOUT "")
if(T388_SANITIZE)
  set(T388_PRIVATE_HOME_RUN_TIMEOUT -DRUN_TIMEOUT=600)
endif()
# A test program run by hand (not through ctest) never touches the home folder of whoever
# runs it: a plain test, a window test and the Qt Quick Test runner, each in the home the
# check makes for it (see the script).
function(t388_private_home_check name platform program args)
  t388_add_test(${name} ${platform}
    ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DARGS=${args}" ${T388_PRIVATE_HOME_RUN_TIMEOUT}
    -P ${CMAKE_CURRENT_LIST_DIR}/check_private_home.cmake)
endfunction()

t388_private_home_check(support_private_home_plain offscreen link_devicemanager
  "--gtest_filter=DeviceManagerTest.BluetoothConnectReachesLiveWithTheWholeImage")
t388_private_home_check(support_private_home_window xcb window_mainwindow_xcb
  "--gtest_filter=MainWindowTest.FrameHasTheFixedSizesOfTheLayout")
t388_private_home_check(support_private_home_qml xcb qml_tests "-input|${PROJECT_SOURCE_DIR}/tests/qml/tst_sectiondrawer.qml")
set_tests_properties(support_private_home_window support_private_home_qml PROPERTIES RESOURCE_LOCK t388_x11_focus)

# A window test's screenshots go to its own folder under the build tree, emptied before each
# run although the build seeds it here; to T388_SCREENSHOT_DIR where whoever runs it sets
# one; by hand, to a folder of the run's own (see the script).
t388_add_test(support_screenshots_in_build_tree xcb
  ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:window_mainwindow_xcb> "-DARGS=--gtest_filter=MainWindowTest.ScreenshotOffline"
  -DPICTURE=window-offline.png -P ${CMAKE_CURRENT_LIST_DIR}/check_screenshots.cmake)
set_tests_properties(support_screenshots_in_build_tree PROPERTIES RESOURCE_LOCK t388_x11_focus)
file(WRITE ${T388_TEST_SHOTS}/support_screenshots_in_build_tree/left-by-an-earlier-run.png "not a picture\n")

# The tests without the benchmarks configure (a configure only: a few seconds). The window
# soak of the suite runs the benchmarks' start-up probe, which once left this combination
# unable to configure.
t388_add_test(support_configure_tests_without_benchmarks offscreen
  ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}/configure-without-benchmarks
  "-DGENERATOR=${CMAKE_GENERATOR}" -DCXX=${CMAKE_CXX_COMPILER} "-DOPTIONS=-DT388_BUILD_TESTS=ON|-DT388_BUILD_BENCH=OFF"
  -P ${CMAKE_CURRENT_LIST_DIR}/check_configure.cmake)

# Every test starts in an empty home, whatever an earlier run left there: this check finds
# its own home empty although the build seeds it here and every run of the check leaves
# files in it, and it requires that the launcher empties nothing but a home the build
# marked (see the script).
t388_add_test(support_home_starts_empty offscreen
  ${CMAKE_COMMAND} -DLAUNCHER=$<TARGET_FILE:t388-fresh-home> -P ${CMAKE_CURRENT_LIST_DIR}/check_fresh_home.cmake)
file(WRITE ${T388_TEST_HOMES}/support_home_starts_empty/Documents/left-by-an-earlier-run.txt
  "left in the test's home as an earlier run of the suite leaves a report\n")
