# The committed built-in presets must be exactly what the generator writes.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_Interpreter_FOUND)
  t388_add_test(presets_generator offscreen
    ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/gen-presets.py --check ${PROJECT_SOURCE_DIR}/resources/presets)
endif()
