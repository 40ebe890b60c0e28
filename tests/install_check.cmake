# Installs the build into a fresh prefix and runs the installed programs from
# there: they must find the engine, the logos and the fonts on their own.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DPHOTO=... -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE installed OUTPUT_QUIET)
if(NOT installed EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(path bin/lumora bin/lumora-batch share/applications/org.lumora.Lumora.desktop
       share/icons/hicolor/scalable/apps/org.lumora.Lumora.svg share/man/man1/lumora-batch.1.gz)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/lumora-batch" --template templateBottomNormal --naming filename_no
                        --output "${PREFIX}/out" "${PHOTO}"
                RESULT_VARIABLE framed OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT framed EQUAL 0)
  message(FATAL_ERROR "the installed lumora-batch failed: ${errors}")
endif()
file(GLOB written "${PREFIX}/out/*")
list(LENGTH written count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the installed lumora-batch wrote ${count} files")
endif()
