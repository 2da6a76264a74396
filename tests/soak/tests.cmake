# The soak test: a long run against the simulated processor, not part of the suite.
# Run it with tools/run-soak.sh (about 16 minutes).
if(EXISTS ${PROJECT_SOURCE_DIR}/src/link/T388DeviceManager.h)
  add_executable(t388-soak ${CMAKE_CURRENT_LIST_DIR}/soak_main.cpp)
  target_link_libraries(t388-soak PRIVATE t388core t388sim)
endif()
