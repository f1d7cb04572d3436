# Installs the build tree into a fresh prefix, then configures, builds and runs the
# consumer project against it with find_package(Tintara). With WITH_QT on, the consumer
# also builds examples/embed_widget.cpp against the installed Tintara::Widget.
#
#   cmake -DBINARY_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX_COMPILER=...
#         [-DSANITIZE_FLAGS=...] [-DWITH_QT=ON] -P consumer_test.cmake
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "consumer test: ${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run("installing" ${CMAKE_COMMAND} --install "${BINARY_DIR}" --prefix "${prefix}")

foreach(f lib/cmake/Tintara/TintaraConfig.cmake lib/cmake/Tintara/TintaraConfigVersion.cmake
          lib/cmake/Tintara/TintaraTargets.cmake include/tintara/model/map_object.h)
  if(NOT EXISTS "${prefix}/${f}")
    message(FATAL_ERROR "consumer test: the install holds no ${f}")
  endif()
endforeach()
set(widget_option "")
if(WITH_QT)
  if(NOT EXISTS "${prefix}/include/tintara/hosts/qt/tintara_widget.h")
    message(FATAL_ERROR "consumer test: the install holds no include/tintara/hosts/qt/tintara_widget.h")
  endif()
  set(widget_option "-DWIDGET_EXAMPLE=${SOURCE_DIR}/examples/embed_widget.cpp")
endif()

run("configuring the consumer" ${CMAKE_COMMAND} -S "${SOURCE_DIR}/tests/install/consumer" -B "${WORK_DIR}/build"
  -G "${GENERATOR}" -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF ${widget_option}
  "-DCMAKE_CXX_FLAGS=${SANITIZE_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${SANITIZE_FLAGS}")
run("building the consumer" ${CMAKE_COMMAND} --build "${WORK_DIR}/build")
if(WITH_QT AND NOT EXISTS "${WORK_DIR}/build/embed_widget")
  message(FATAL_ERROR "consumer test: the widget example was not built")
endif()
run("running the consumer" "${WORK_DIR}/build/consumer" "${SOURCE_DIR}/samples/world.tab")
message("${last_output}")
if(NOT last_output STREQUAL "layers 1 features 177 bins 5 dataFieldType 2\n")
  message(FATAL_ERROR "consumer test: unexpected output '${last_output}'")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
