# Where a window test's screenshots go. Run as a test of the suite, this requires that its
# own screenshot folder (T388_TEST_SCREENSHOT_DIR) starts empty although the build seeds it,
# and that the window test program it runs saves its pictures
#   - as the suite runs it: in that folder, and nothing in the temporary folder;
#   - with T388_SCREENSHOT_DIR set by whoever runs it: there instead;
#   - started by hand (neither set): in a folder of the run's own in the temporary folder,
#     kept, and says so once.
# The temporary folder of these runs lies in the test's home, so nothing is left in the
# machine's.
#
#   cmake -DPROGRAM=<window test program> "-DARGS=a|b" -DPICTURE=<a picture it saves> -P check_screenshots.cmake
cmake_minimum_required(VERSION 3.24)

set(shots "$ENV{T388_TEST_SCREENSHOT_DIR}")
set(home "$ENV{T388_TEST_HOME}")
if(shots STREQUAL "" OR home STREQUAL "")
  message(FATAL_ERROR "run it as a test of the suite: T388_TEST_SCREENSHOT_DIR and T388_TEST_HOME name its folders")
endif()
file(GLOB left LIST_DIRECTORIES true RELATIVE "${shots}" "${shots}/*" "${shots}/.*")
if(left)
  message(FATAL_ERROR "the test's screenshot folder ${shots} still holds what an earlier run left: ${left}")
endif()

string(REPLACE "|" ";" args "${ARGS}")
set(tmp "${home}/tmp")
set(asked "${home}/asked")

# Runs the program with TMPDIR in the home and these variables set or unset; requires that it
# passed and said where its pictures go, and sets <said> to that line.
function(run_program said)
  file(REMOVE_RECURSE "${tmp}")
  file(MAKE_DIRECTORY "${tmp}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "TMPDIR=${tmp}" ${ARGN} ${PROGRAM} ${args}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT result STREQUAL "0")
    message(FATAL_ERROR "the program failed (${result}) with ${ARGN}:\n${out}${err}")
  endif()
  string(REGEX MATCHALL "screenshots in [^\n]*" lines "${out}")
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "the program named its screenshot folder ${count} times, not once, with ${ARGN}:\n${out}")
  endif()
  set(${said} "${lines}" PARENT_SCOPE)
endfunction()

function(expect_picture folder what)
  if(NOT EXISTS "${folder}/${PICTURE}")
    file(GLOB_RECURSE found RELATIVE "${home}" "${home}/*.png")
    message(FATAL_ERROR "${what}: no ${PICTURE} in ${folder}; pictures in the home: ${found}")
  endif()
endfunction()

# Qt's own runtime folder may appear there too (without XDG_RUNTIME_DIR): only pictures count.
function(expect_no_pictures_in_tmp what)
  file(GLOB folders LIST_DIRECTORIES true RELATIVE "${tmp}" "${tmp}/t388-window-shots-*")
  file(GLOB_RECURSE pictures RELATIVE "${tmp}" "${tmp}/*.png")
  set(found ${folders} ${pictures})
  if(found)
    message(FATAL_ERROR "${what}: the run left pictures in the temporary folder: ${found}")
  endif()
endfunction()

# As the suite runs it, whatever the shell running the suite sets.
run_program(said --unset=T388_SCREENSHOT_DIR)
if(NOT said STREQUAL "screenshots in ${shots} (T388_TEST_SCREENSHOT_DIR)")
  message(FATAL_ERROR "as the suite runs it, the program said: ${said}")
endif()
expect_picture("${shots}" "as the suite runs it")
expect_no_pictures_in_tmp("as the suite runs it")
# For the next run to find, were the folder not emptied (the build seeds it too).
file(WRITE "${shots}/left-by-an-earlier-run.png" "not a picture\n")

# A folder asked for by whoever runs the suite comes first.
run_program(said "T388_SCREENSHOT_DIR=${asked}")
if(NOT said STREQUAL "screenshots in ${asked} (T388_SCREENSHOT_DIR)")
  message(FATAL_ERROR "with T388_SCREENSHOT_DIR set, the program said: ${said}")
endif()
expect_picture("${asked}" "with T388_SCREENSHOT_DIR set")
expect_no_pictures_in_tmp("with T388_SCREENSHOT_DIR set")

# By hand: a folder of the run's own in the temporary folder, kept and named.
run_program(said --unset=T388_SCREENSHOT_DIR --unset=T388_TEST_SCREENSHOT_DIR)
file(GLOB own LIST_DIRECTORIES true "${tmp}/t388-window-shots-*")
list(LENGTH own count)
if(NOT count EQUAL 1 OR NOT said STREQUAL "screenshots in ${own} (this run's own, kept)")
  message(FATAL_ERROR "by hand, the program said \"${said}\" and left ${count} folders of its own: ${own}")
endif()
expect_picture("${own}" "by hand")
message("screenshots: in the test's folder in the suite, where asked, and in a folder of its own by hand")
