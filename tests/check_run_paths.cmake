# Reads the RPATH and RUNPATH of every program and shared library of the build
# tree and of an install of it into a fresh prefix, and fails on an entry the
# loader would resolve against the current folder: an empty one (a leading,
# trailing or doubled colon) or a relative one. Only absolute entries and
# entries that start at $ORIGIN are allowed.
#   cmake -DBUILD_DIR=... -P check_run_paths.cmake
cmake_minimum_required(VERSION 3.25)
find_program(READELF readelf REQUIRED)

string(RANDOM LENGTH 12 suffix)
set(PREFIX "/tmp/lumora-run-paths-${suffix}")
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

# True in result when path is an ELF program or shared object (not an object
# file or anything else).
function(is_linked_elf path result)
  file(READ "${path}" header LIMIT 18 HEX)
  string(LENGTH "${header}" length)
  set(linked FALSE)
  if(length EQUAL 36 AND header MATCHES "^7f454c46")
    string(SUBSTRING "${header}" 32 4 type) # e_type, little-endian
    if(type STREQUAL "0200" OR type STREQUAL "0300")
      set(linked TRUE)
    endif()
  endif()
  set(${result} ${linked} PARENT_SCOPE)
endfunction()

set(checked 0)
set(faults "")
foreach(tree "${BUILD_DIR}" "${PREFIX}")
  file(GLOB_RECURSE files LIST_DIRECTORIES FALSE "${tree}/*")
  foreach(path IN LISTS files)
    if(IS_SYMLINK "${path}" OR path MATCHES "\\.(o|a|cpp|h|txt|cmake|json|ninja|log)$")
      continue()
    endif()
    is_linked_elf("${path}" linked)
    if(NOT linked)
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    execute_process(COMMAND "${READELF}" -d "${path}" OUTPUT_VARIABLE dynamic ERROR_QUIET)
    string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
    foreach(entry IN LISTS entries)
      string(REGEX REPLACE "^.*\\[([^]]*)\\]$" "\\1" value "${entry}")
      # Every colon separates two entries; a list of them keeps the empty ones.
      string(REPLACE ":" ";" parts "${value};")
      list(POP_BACK parts) # the separator appended above
      foreach(part IN LISTS parts)
        if(part STREQUAL "")
          list(APPEND faults "${path}: empty entry (the current folder) in [${value}]")
        elseif(NOT part MATCHES "^/" AND NOT part MATCHES "^\\$(ORIGIN|{ORIGIN})(/|$)")
          list(APPEND faults "${path}: relative entry '${part}' in [${value}]")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
if(checked EQUAL 0)
  message(FATAL_ERROR "no program or shared library found under ${BUILD_DIR}")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "run paths that reach the current folder:\n${text}")
endif()
message(STATUS "${checked} programs and libraries have safe run paths")
