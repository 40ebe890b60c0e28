# A tree with one layering fault of each kind, for check_layers_faults.cmake.
# `low` may use nothing and no Widgets; `high` may use `low` and Widgets;
# `loop_a` and `loop_b` link each other.
set(LAYERS "low;high;loop_a;loop_b")
set(INCLUDE_ROOTS "${CMAKE_CURRENT_LIST_DIR}")
set(LAYER_low_SOURCES "${CMAKE_CURRENT_LIST_DIR}/low/low_unit.h;${CMAKE_CURRENT_LIST_DIR}/low/low_unit.cpp")
set(LAYER_low_MAY_USE "")
set(LAYER_low_WIDGETS OFF)
set(LAYER_high_SOURCES "${CMAKE_CURRENT_LIST_DIR}/high/high_unit.h")
set(LAYER_high_MAY_USE "low")
set(LAYER_high_WIDGETS ON)
set(LAYER_loop_a_SOURCES "")
set(LAYER_loop_a_MAY_USE "loop_b;loop_a")
set(LAYER_loop_a_WIDGETS OFF)
set(LAYER_loop_b_SOURCES "")
set(LAYER_loop_b_MAY_USE "loop_a;loop_b")
set(LAYER_loop_b_WIDGETS OFF)
