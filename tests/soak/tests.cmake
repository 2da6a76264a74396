# The soak tests: long runs against the simulated processor, not part of the suite. Run
# them with tools/run-soak.sh: the device link (t388-soak, about 16 minutes) or the whole
# window (t388-window-soak, --window).
if(EXISTS ${PROJECT_SOURCE_DIR}/src/link/T388DeviceManager.h)
  add_executable(t388-soak ${CMAKE_CURRENT_LIST_DIR}/soak_main.cpp)
  target_link_libraries(t388-soak PRIVATE t388core t388sim)
endif()

# The window soak's driver, shared by the long run and its short variant in the suite
# (soak_window_soak_xcb). It runs the start-up probe for the start-up figures.
add_library(t388windowsoak STATIC ${CMAKE_CURRENT_LIST_DIR}/WindowSoak.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowSoak.h)
target_link_libraries(t388windowsoak PUBLIC t388windowharness)
target_compile_definitions(t388windowsoak PRIVATE "T388_STARTUP_PROBE=\"$<TARGET_FILE:startup_probe>\"")
add_dependencies(t388windowsoak startup_probe)

add_executable(t388-window-soak ${CMAKE_CURRENT_LIST_DIR}/window_soak_main.cpp)
target_link_libraries(t388-window-soak PRIVATE t388windowsoak)

target_link_libraries(soak_window_soak_xcb PRIVATE t388windowsoak)
set_tests_properties(soak_window_soak_xcb PROPERTIES RESOURCE_LOCK t388_x11_focus TIMEOUT 900)
