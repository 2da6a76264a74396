# Runs a test program as a developer runs it by hand (HOME is theirs, no suite variables)
# against a home folder holding a settings file and a document, and requires that the run
# passed, made and removed a home of its own, worked only in it, and left the folders it
# was started with as they were: with the XDG variables unset, with them naming marked
# settings, data, cache, state, documents and runtime folders outside the home (as a
# developer's shell may set them), and with the home named as the suite's but the settings
# folder outside it. The same run with the home named as the suite's must change it: the
# program does touch settings, data or caches, so the first checks mean something.
#
#   cmake -DPROGRAM=<test program> "-DARGS=a|b" [-DRUN_TIMEOUT=<s>] -P check_private_home.cmake

string(REPLACE "|" ";" args "${ARGS}")
if(NOT RUN_TIMEOUT)
  set(RUN_TIMEOUT 240)
endif()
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

set(outside "${WORK}/outside")
# The XDG variables of a shell that sets them, each naming a marked folder outside the home.
set(outside_xdg "XDG_CONFIG_HOME=${outside}/config" "XDG_DATA_HOME=${outside}/data" "XDG_CACHE_HOME=${outside}/cache"
                "XDG_STATE_HOME=${outside}/state" "XDG_DOCUMENTS_DIR=${outside}/documents"
                "XDG_RUNTIME_DIR=${outside}/runtime")

function(make_home)
  file(REMOVE_RECURSE "${WORK}")
  foreach(config IN ITEMS "${home}/.config" "${outside}/config")
    file(WRITE "${config}/Halvoret/Velquart T388.conf" "[t388]\ntransportMode=usb\nmarker=kept\n")
  endforeach()
  file(WRITE "${home}/Documents/notes.txt" "the user's own document\n")
  foreach(folder IN ITEMS data cache state documents runtime)
    file(WRITE "${outside}/${folder}/marker.txt" "the user's own ${folder}\n")
  endforeach()
  # Owned and private, as a session's runtime folder is; Qt passes over any other.
  file(CHMOD "${outside}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  file(MAKE_DIRECTORY "${home}/.cache" "${home}/.local/share" "${tmp}")
endfunction()

# Every file and folder under the home and the marked folders outside it, with the digest
# of each file.
function(snapshot out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${WORK}" "${home}/*" "${outside}/*")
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
# and removed a home of its own, worked with its home and every folder variable inside
# that home, and changed nothing of the marked folders.
function(expect_own_home what)
  make_home()
  snapshot(before)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clear_suite} "HOME=${home}" "TMPDIR=${tmp}" ${ARGN} ${PROGRAM} ${args}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${RUN_TIMEOUT})
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "the program failed (${result}) ${what}:\n${out}${err}")
  endif()
  snapshot(after)
  if(NOT after STREQUAL before)
    string(REPLACE ";" "\n  " before_text "${before}")
    string(REPLACE ";" "\n  " after_text "${after}")
    message(FATAL_ERROR "the run ${what} changed the folders it was started with\nbefore:\n  ${before_text}\nafter:\n  ${after_text}")
  endif()
  string(REGEX MATCH "test home: ([^\n]*) \\(removed at the end of the run\\)" said "${err}")
  set(own "${CMAKE_MATCH_1}")
  string(FIND "${own}" "${tmp}/t388-test-home-" at)
  if(NOT said OR NOT at EQUAL 0)
    message(FATAL_ERROR "the program did not say that it made a home of its own ${what}:\n${err}")
  endif()
  # A run writes nothing into some folders (the state folder, for one), so the snapshot
  # alone cannot show one taken from outside; the values the program works with do. An
  # empty value means the folder's default under HOME, and HOME is checked first.
  foreach(variable IN ITEMS HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_DOCUMENTS_DIR)
    string(REGEX MATCH "\n  ${variable}=[^\n]*" line "\n${err}")
    string(REGEX REPLACE "^\n  ${variable}=" "" value "${line}")
    string(FIND "${value}/" "${own}/" at)
    if(NOT line OR (variable STREQUAL "HOME" OR NOT value STREQUAL "") AND NOT at EQUAL 0)
      message(FATAL_ERROR "the program worked with ${variable}=${value}, outside its own home ${own}, ${what}:\n${err}")
    endif()
  endforeach()
  file(GLOB left "${tmp}/t388-test-home-*")
  if(left)
    message(FATAL_ERROR "the program's own home was left behind ${what}: ${left}")
  endif()
endfunction()

set(clear_suite --unset=T388_TEST_HOME --unset=T388_TEST_SCREENSHOT_DIR --unset=XDG_CONFIG_HOME --unset=XDG_DATA_HOME
                --unset=XDG_CACHE_HOME --unset=XDG_STATE_HOME --unset=XDG_DOCUMENTS_DIR --unset=XDG_RUNTIME_DIR)

# By hand: the program makes its own home under TMPDIR and removes it, whether the shell
# leaves the XDG variables unset or names folders of its own with them.
expect_own_home("by hand with the XDG variables unset")
expect_own_home("by hand with the XDG variables naming folders outside the home" ${outside_xdg})
# The suite's name on a home whose settings folder lies outside it is not the suite's.
expect_own_home("with its settings folder elsewhere" "T388_TEST_HOME=${home}" "XDG_CONFIG_HOME=${outside}/config")

# As the suite runs it: the named home is the one it works in.
make_home()
snapshot(before)
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${clear_suite} "HOME=${home}" "T388_TEST_HOME=${home}" "TMPDIR=${tmp}"
                        ${PROGRAM} ${args}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${RUN_TIMEOUT})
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
