# The embedded font files are pinned: a changed file fails the configure step.
function(t388_check_fonts)
  set(pins
    "PlusJakartaSans-Regular.ttf=ca6ef907028d1d1808870967d7b7ddcf68c0f33552d15d7f0c6c7d6ae97e7571"
    "PlusJakartaSans-Medium.ttf=00ec347136c7f6d904fa8c54decba898cc2c74c17388e62fa4388433de8be226"
    "PlusJakartaSans-SemiBold.ttf=bbaa1d21ce4839070547b1cc06d5db2a56f520abe90278d971665b3f6dca6851"
    "PlusJakartaSans-Bold.ttf=71af7a0aac7db1b7e30cd389d7aabdabb44b5b5553d470ddd5aa25c0537c8108")
  foreach(pin IN LISTS pins)
    string(REPLACE "=" ";" parts "${pin}")
    list(GET parts 0 name)
    list(GET parts 1 expected)
    set(path "${PROJECT_SOURCE_DIR}/fonts/${name}")
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "Missing font file fonts/${name} (run tools/fetch-fonts.sh)")
    endif()
    file(SHA256 "${path}" actual)
    if(NOT actual STREQUAL expected)
      message(FATAL_ERROR "fonts/${name} has SHA-256 ${actual}, expected ${expected}")
    endif()
  endforeach()
endfunction()
