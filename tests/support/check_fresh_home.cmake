# Every test of the suite starts in an empty home of its own, which is its working folder
# too. Run as a test of the suite, this requires that it works in its home and that the home
# holds nothing, although the build seeds it with a file and each
# run of this check leaves files there for the next, as a report, a copy and the settings of
# a test do. It then requires that the launcher empties only a home the build marked, and
# runs the test's program in it after emptying it, with the program's exit code: a folder that is
# not directly inside a folder whose marker names it, a link, a relative path and the folder
# of the homes itself are refused and keep what they hold.
#
#   cmake -DLAUNCHER=<t388-fresh-home> -P check_fresh_home.cmake
cmake_minimum_required(VERSION 3.24) # a listing does not follow the links made below

set(home "$ENV{HOME}")
if(home STREQUAL "" OR NOT "$ENV{T388_TEST_HOME}" STREQUAL home)
  message(FATAL_ERROR "run it as a test of the suite: HOME and T388_TEST_HOME name the test's home")
endif()
# In script mode the current binary folder is the working folder.
if(NOT CMAKE_CURRENT_BINARY_DIR STREQUAL home)
  message(FATAL_ERROR "the test works in ${CMAKE_CURRENT_BINARY_DIR}, not in its home ${home}")
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${home}" "${home}/*")
if(left)
  string(REPLACE ";" "\n  " left_text "${left}")
  message(FATAL_ERROR "the test's home ${home} still holds what an earlier run left:\n  ${left_text}")
endif()
# For the next run to find, were its home not emptied.
file(WRITE "${home}/Documents/T388 support report.txt" "a report an earlier run wrote\n")
file(WRITE "${home}/.config/Halvoret/Velquart T388.conf" "[t388]\nmarker=left-by-an-earlier-run\n")

# The launcher, against folders made here (inside this test's home, emptied with it next run).
set(scratch "${home}/launcher")
set(homes "${scratch}/homes")
set(outside "${scratch}/outside")
file(WRITE "${homes}/.t388-test-homes" "${homes}\nmarked as the build marks the folder of the suite's homes\n")
file(WRITE "${outside}/kept.txt" "not a home\n")
foreach(folder IN ITEMS "${homes}/a" "${homes}/a/deeper" "${scratch}/plain/a" "${scratch}/copied/a")
  file(WRITE "${folder}/kept.txt" "a file in ${folder}\n")
endforeach()
file(COPY "${homes}/.t388-test-homes" DESTINATION "${scratch}/copied")
file(CREATE_LINK "${outside}" "${homes}/link" SYMBOLIC)
file(CREATE_LINK "${outside}" "${homes}/a/to-outside" SYMBOLIC)

# Refused, and what the folder holds is kept: "<path>|<what the refusal says>|<a file kept>".
set(refused
  "${scratch}/plain/a|has no readable .t388-test-homes|${scratch}/plain/a/kept.txt"
  "${scratch}/copied/a|names another folder|${scratch}/copied/a/kept.txt"
  "${homes}/link|a link|${outside}/kept.txt"
  "${homes}|has no readable .t388-test-homes|${homes}/a/kept.txt"
  "${homes}/a/deeper|has no readable .t388-test-homes|${homes}/a/deeper/kept.txt"
  "${homes}/a/..|has no readable .t388-test-homes|${homes}/a/kept.txt"
  "launcher/homes/a|not the absolute path|${homes}/a/kept.txt")
foreach(case IN LISTS refused)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 path)
  list(GET case 1 said)
  list(GET case 2 kept)
  execute_process(COMMAND "${LAUNCHER}" "${path}" "${CMAKE_COMMAND}" -E touch "${scratch}/ran"
    WORKING_DIRECTORY "${home}" RESULT_VARIABLE result ERROR_VARIABLE err TIMEOUT 60)
  if(result EQUAL 0 OR NOT err MATCHES "will not empty .*${said}")
    message(FATAL_ERROR "the launcher did not refuse ${path} (${said}): exit ${result}\n${err}")
  endif()
  if(NOT EXISTS "${kept}" OR EXISTS "${scratch}/ran")
    message(FATAL_ERROR "refusing ${path}, the launcher removed ${kept} or started the program anyway")
  endif()
endforeach()

# A marked home: emptied (the link in it removed, not followed), then the program runs in it,
# started from another folder, and its exit code is the launcher's.
execute_process(COMMAND "${LAUNCHER}" "${homes}/a" "${CMAKE_COMMAND}" -E touch ran
  WORKING_DIRECTORY "${outside}" RESULT_VARIABLE result ERROR_VARIABLE err TIMEOUT 60)
file(GLOB_RECURSE after LIST_DIRECTORIES true RELATIVE "${homes}/a" "${homes}/a/*")
if(NOT result EQUAL 0 OR NOT after STREQUAL "ran")
  message(FATAL_ERROR "the marked home was not emptied before its program ran in it (exit ${result}): it holds ${after}\n${err}")
endif()
if(NOT EXISTS "${outside}/kept.txt")
  message(FATAL_ERROR "emptying the marked home followed a link out of it")
endif()
execute_process(COMMAND "${LAUNCHER}" "${homes}/a" "${CMAKE_COMMAND}" -E false RESULT_VARIABLE result TIMEOUT 60)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "the launcher ended with ${result} for a program that failed with 1")
endif()
message("the test's home started empty; the launcher empties marked homes only")
