# Fails unless the library defines exactly the engine's exports: the eight
# of the frame pipeline, convertHeifToJpeg, renderFramedPhoto, planFramedPhoto and
# readMetadataDocument.
execute_process(COMMAND nm -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" name)
  list(APPEND names "${name}")
endforeach()
list(SORT names)
set(expected applyBlurShadow autoRotateImage compositeImages compressImage convertHeifToJpeg generateBlurImage getExif initializeVips planFramedPhoto readCameraDetails readMetadataDocument renderFramedPhoto shutdownVips)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ:\n${names}\nexpected:\n${expected}")
endif()
