# Test programs that start through the shipped main(): src/app/main.cpp itself is built into
# them, and the linker sends its call of studioMain to a wrapper of the test's
# (tests/app/StudioMainWrap.h), which adds the test's options and calls the real studioMain.
# So whatever main() does besides that call, or does with its result, is in force for the test.
include_guard(GLOBAL)

# studioMain(int &, char **, const StudioRunOptions &) as the compiler names it. Should the
# signature change, the wrapper's call of the real studioMain no longer links.
set(T388_STUDIO_MAIN_SYMBOL _Z10studioMainRiPPcRK16StudioRunOptions)

# Under link-time optimisation GNU ld's --wrap is silently ignored for calls inside the
# optimised code: main() would call the real studioMain. main() and the wrapper are therefore
# compiled without it, whatever the build sets; the libraries they link may still use it.
function(t388_start_through_main target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/app/main.cpp)
  set_property(TARGET ${target} PROPERTY INTERPROCEDURAL_OPTIMIZATION OFF)
  target_compile_options(${target} PRIVATE -fno-lto)
  target_compile_definitions(${target} PRIVATE "T388_STUDIO_MAIN_SYMBOL=\"${T388_STUDIO_MAIN_SYMBOL}\"")
  target_link_options(${target} PRIVATE "LINKER:--wrap=${T388_STUDIO_MAIN_SYMBOL}")
endfunction()
