# The shipped program's own protocol check, run as a user would start it:
# exit code 0 and the pass line.
t388_add_test(link_protocol_selftest_cli offscreen
  ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:velquart-t388> -P ${CMAKE_CURRENT_LIST_DIR}/protocol_selftest_cli.cmake)
set_tests_properties(link_protocol_selftest_cli PROPERTIES TIMEOUT 60)

# The save watched at its system calls (test_atomic_write_calls.cpp): the linker sends the
# save's calls of these functions to the test's wrappers (__wrap_<name>), which reach the
# real ones as __real_<name>. The program builds the save's own source, without link-time
# optimisation, which silently defeats --wrap, whatever the build sets; its copy comes
# first, so the library's is never linked in.
target_sources(link_atomic_write_calls PRIVATE ${PROJECT_SOURCE_DIR}/src/link/AtomicWrite.cpp)
set_property(TARGET link_atomic_write_calls PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)
target_compile_options(link_atomic_write_calls PRIVATE -fno-lto)
foreach(call IN ITEMS open fsync linkat rename stat)
  target_link_options(link_atomic_write_calls PRIVATE "LINKER:--wrap=${call}")
endforeach()
