# Runs qmllint over the QML module (its lint target) and fails on any warning, and on any
# info that is not one of the Qt 6.4 reports qml/.qmllint.ini turns into infos:
#   - "Unqualified access" to a name that the same file declares as an id (a delegate or
#     popup reading an id of its document: 6.4 cannot bind a component to its document);
#   - the gaps of 6.4's type information listed in `allowed` below.
# Everything else those categories report (an unknown name, a wrong type) still fails.
#   cmake -DBUILD_DIR=<build> -P check_qmllint.cmake
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target VelquartStudio_qmllint
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(report "${out}${err}")

set(allowed
  # Qt.callLater is a method; 6.4's type information declares it as a property.
  "^Property \"callLater\" is a QJSValue property"
  # The EQ card hands its model to the curve item through a QtObject property (a var does
  # not reach the item's model type in compiled bindings of 6.4).
  "^Cannot assign binding of type QObject to EqBandModel$")

# One list entry per line; list separators and brackets in source lines are masked first,
# each by one control character so that columns stay where they are.
string(ASCII 1 semicolon)
string(ASCII 2 open)
string(ASCII 3 close)
string(REPLACE ";" "${semicolon}" report "${report}")
string(REPLACE "[" "${open}" report "${report}")
string(REPLACE "]" "${close}" report "${report}")
string(REPLACE "\n" ";" lines "${report}")

set(failures "")
set(pending "")
foreach(line IN LISTS lines)
  if(pending)
    # The line after an unqualified access is the source line the column points into.
    list(GET pending 0 file)
    list(GET pending 1 column)
    set(pending "")
    math(EXPR start "${column} - 1")
    string(SUBSTRING "${line}" ${start} -1 rest)
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" name "${rest}")
    file(READ "${file}" source)
    if(name STREQUAL "" OR NOT source MATCHES "id: *${name}[\r\n }]")
      string(APPEND failures "  ${file}: unqualified access to \"${name}\", which is no id of the file\n")
    endif()
  elseif(line MATCHES "^Warning: ")
    string(APPEND failures "  ${line}\n")
  elseif(line MATCHES "^Info: ([^:]+):([0-9]+):([0-9]+): (.*)$")
    set(file "${CMAKE_MATCH_1}")
    set(column "${CMAKE_MATCH_3}")
    set(message "${CMAKE_MATCH_4}")
    if(message STREQUAL "Unqualified access")
      set(pending "${file};${column}")
    else()
      set(known FALSE)
      foreach(pattern IN LISTS allowed)
        if(message MATCHES "${pattern}")
          set(known TRUE)
        endif()
      endforeach()
      if(NOT known)
        string(APPEND failures "  ${line}\n")
      endif()
    endif()
  endif()
endforeach()

if(NOT rc EQUAL 0 OR NOT failures STREQUAL "")
  foreach(text IN ITEMS report failures)
    string(REPLACE "${semicolon}" ";" ${text} "${${text}}")
    string(REPLACE "${open}" "[" ${text} "${${text}}")
    string(REPLACE "${close}" "]" ${text} "${${text}}")
  endforeach()
  message(FATAL_ERROR "qmllint (exit code ${rc}):\n${failures}\nFull report:\n${report}")
endif()
message(STATUS "qmllint: no warnings")
