# The fuzz targets' bodies also build under the normal compiler as plain programs that
# replay the committed seeds and then a fixed number of inputs mutated from them, so the
# default suite checks every target's invariants in seconds without clang. The real
# coverage-guided runs are tools/run-fuzz.sh.
set(T388_FUZZ_REPLAY_RUNS 20000 CACHE STRING "Mutated inputs per fuzz target in the test suite")
# Hydration builds the whole device state map per input: fewer inputs keep it as quick.
set(T388_FUZZ_REPLAY_RUNS_hydration 4000)
file(GLOB T388_FUZZ_REPLAY_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
foreach(file IN LISTS T388_FUZZ_REPLAY_SOURCES)
  get_filename_component(target ${file} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${target})
  add_executable(fuzzreplay_${name} ${file} ${PROJECT_SOURCE_DIR}/fuzz/FuzzReplayMain.cpp)
  target_include_directories(fuzzreplay_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(fuzzreplay_${name} PRIVATE t388core)
  set(runs ${T388_FUZZ_REPLAY_RUNS})
  if(DEFINED T388_FUZZ_REPLAY_RUNS_${name} AND T388_FUZZ_REPLAY_RUNS_${name} LESS runs)
    set(runs ${T388_FUZZ_REPLAY_RUNS_${name}})
  endif()
  if(T388_SANITIZE)
    # Unoptimised and instrumented the same inputs take some twenty times longer.
    math(EXPR runs "${runs} / 10")
  endif()
  t388_add_test(fuzz_${name} offscreen fuzzreplay_${name} -runs=${runs} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
endforeach()
