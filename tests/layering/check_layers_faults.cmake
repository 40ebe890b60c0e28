# Runs check_layers.cmake on faulty_tree/ and fails unless the check fails
# and names exactly the faults planted there.
#   cmake -DQT_WIDGETS_DIR=<QtWidgets> -DQT_OTHER_DIRS=<QtCore;QtGui;...> -P check_layers_faults.cmake
cmake_minimum_required(VERSION 3.25)
set(tree "${CMAKE_CURRENT_LIST_DIR}/faulty_tree")
execute_process(
  COMMAND "${CMAKE_COMMAND}" "-DMANIFEST=${tree}/layers.cmake" "-DROOT=${tree}"
          "-DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}" "-DQT_OTHER_DIRS=${QT_OTHER_DIRS}"
          -P "${CMAKE_CURRENT_LIST_DIR}/check_layers.cmake"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with faults:\n${output}")
endif()

set(expected
  "layering: low/low_unit.cpp: includes <QWidget>, a Qt Widgets header, but low does not link Qt6::Widgets"
  "layering: low/low_unit.cpp: includes <QtWidgets/QLabel>, a Qt Widgets header, but low does not link Qt6::Widgets"
  "layering: low/low_unit.cpp: includes \"high/high_unit.h\" of high, which low does not link"
  "layering: low/low_unit.cpp: includes \"low/unlisted.h\" (low/unlisted.h), which belongs to no layer"
  "layering: low/low_unit.cpp: includes \"low/missing.h\", which is not found"
  "layering: loop_a links itself through loop_b, loop_a"
  "layering: loop_b links itself through loop_a, loop_b")
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not report\n  ${line}\nIt said:\n${output}")
  endif()
endforeach()
string(REGEX MATCHALL "layering: [^\n]*\n" reported "${output}")
list(LENGTH reported reported_count)
list(LENGTH expected expected_count)
if(NOT reported_count EQUAL expected_count)
  message(FATAL_ERROR "the check reported ${reported_count} faults, not ${expected_count}:\n${output}")
endif()
