# Fails when a QML test calls TestCase.waitForRendering. In Qt 6.4 it counts frames with a
# QSignalSpy that the render thread writes to directly, and a frame swapped while the spy is
# destroyed corrupts the heap (seen as rare crashes of busy animated tests); Frames.waitForFrame
# of "StudioTest" waits safely.
file(GLOB qml_files ${QML_TEST_DIR}/*.qml ${QML_TEST_DIR}/*.js)
set(offenders)
foreach(qml_file IN LISTS qml_files)
  file(STRINGS ${qml_file} lines REGEX "waitForRendering[ \t]*\\(")
  if(lines)
    list(APPEND offenders ${qml_file})
  endif()
endforeach()
if(offenders)
  list(JOIN offenders "\n  " listed)
  message(FATAL_ERROR "waitForRendering races the render thread; use Frames.waitForFrame in:\n  ${listed}")
endif()
