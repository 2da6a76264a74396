# Runs a test program as a developer runs it by hand (HOME is theirs, no suite variables)
# against a home folder holding a settings file and a document, and requires that the run
# passed, made and removed a home of its own, and left that home as it was; so too when
# the home is named as the suite's but the settings folder lies outside it. The same run
# with the home named as the suite's must change it: the program does touch settings,
# data or caches, so the first checks mean something.
#
#   cmake -DPROGRAM=<test program> "-DARGS=a|b" -P check_private_home.cmake

string(REPLACE "|" ";" args "${ARGS}")
# A scratch folder of its own with a short path, as a home made by hand has: with a home
# path of a hundred characters fontconfig leaks a little, which the sanitizer build reports.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
  set(system_tmp "$ENV{TMPDIR}")
else()
  set(system_tmp "/tmp")
endif()
string(RANDOM LENGTH 10 suffix)
set(WORK "${system_tmp}/t388-home-check-${suffix}")
set(home "${WORK}/home")
set(tmp "${WORK}/tmp")

set(elsewhere "${WORK}/config-elsewhere")

function(make_home)
  file(REMOVE_RECURSE "${WORK}")
  foreach(config IN ITEMS "${home}/.config" "${elsewhere}")
    file(WRITE "${config}/Halvoret/Velquart T388.conf" "[t388]\ntransportMode=usb\nmarker=kept\n")
  endforeach()
  file(WRITE "${home}/Documents/notes.txt" "the user's own document\n")
  file(MAKE_DIRECTORY "${home}/.cache" "${home}/.local/share" "${tmp}")
endfunction()

# Every file and folder under the home (and the settings folder elsewhere) with the
# digest of each file.
function(snapshot out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${WORK}" "${home}/*" "${elsewhere}/*")
  list(SORT entries)
  set(lines "")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${WORK}/${entry}")
      list(APPEND lines "${entry}/")
    else()
      file(SHA256 "${WORK}/${entry}" digest)
      list(APPEND lines "${entry} ${digest}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# Runs the program by hand with these extra variables and requires that it passed, made
# and removed a home of its own, and changed nothing of the marked folders.
function(expect_own_home what)
  make_home()
  snapshot(before)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clear_suite} "HOME=${home}" "TMPDIR=${tmp}" ${ARGN} ${PROGRAM} ${args}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "the program failed (${result}) ${what}:\n${out}${err}")
  endif()
  snapshot(after)
  if(NOT after STREQUAL before)
    string(REPLACE ";" "\n  " before_text "${before}")
    string(REPLACE ";" "\n  " after_text "${after}")
    message(FATAL_ERROR "the run ${what} changed the folders it was started with\nbefore:\n  ${before_text}\nafter:\n  ${after_text}")
  endif()
  if(NOT err MATCHES "test home: ${tmp}/t388-test-home-")
    message(FATAL_ERROR "the program did not say that it made a home of its own ${what}:\n${err}")
  endif()
  file(GLOB left "${tmp}/t388-test-home-*")
  if(left)
    message(FATAL_ERROR "the program's own home was left behind ${what}: ${left}")
  endif()
endfunction()

set(clear_suite --unset=T388_TEST_HOME --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME --unset=XDG_CACHE_HOME
                --unset=XDG_STATE_HOME --unset=XDG_DOCUMENTS_DIR)

# By hand: the program makes its own home under TMPDIR and removes it.
expect_own_home("by hand")
# The suite's name on a home whose settings folder lies outside it is not the suite's.
expect_own_home("with its settings folder elsewhere" "T388_TEST_HOME=${home}" "XDG_CONFIG_HOME=${elsewhere}")

# As the suite runs it: the named home is the one it works in.
make_home()
snapshot(before)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clear_suite} "HOME=${home}" "T388_TEST_HOME=${home}" "TMPDIR=${tmp}"
                        ${PROGRAM} ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
if(NOT result STREQUAL "0")
  message(FATAL_ERROR "the program failed (${result}) in the suite's home:\n${out}${err}")
endif()
if(err MATCHES "test home: ")
  message(FATAL_ERROR "the program made a home of its own although the suite named one:\n${err}")
endif()
snapshot(after)
if(after STREQUAL before)
  message(FATAL_ERROR "the program left the suite's home untouched: it checks nothing here")
endif()
file(REMOVE_RECURSE "${WORK}")
message("${PROGRAM}: its own home when run by hand, the suite's when named")
