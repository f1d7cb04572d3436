# tintara_library(<target> [NAME <name>] DEPS <targets...>)
# One static library per source folder, made of every .cpp in that folder. A folder
# without sources yet becomes an interface library, so that the layering still holds.
# Each library is also known as Tintara::<name> (NAME, else its target name without
# "tintara_"),
# the name under which it is installed and exported, and its headers are installed
# under <prefix>/include/tintara/<folder>/, so that a consumer includes them by the same
# paths ("model/map_object.h") as the tree does.
function(tintara_library target)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  set(includes "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>" "$<INSTALL_INTERFACE:${TINTARA_INSTALL_INCLUDEDIR}>")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${includes})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${includes})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
  string(REGEX REPLACE "^tintara_" "" name "${target}")
  if(ARG_NAME)
    set(name ${ARG_NAME})
  endif()
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
  add_library(Tintara::${name} ALIAS ${target})
  install(TARGETS ${target} EXPORT TintaraTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(headers)
    install(FILES ${headers} DESTINATION ${TINTARA_INSTALL_INCLUDEDIR}/${folder})
  endif()
  file(GLOB detail_headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/detail/*.h")
  if(detail_headers)
    install(FILES ${detail_headers} DESTINATION ${TINTARA_INSTALL_INCLUDEDIR}/${folder}/detail)
  endif()
endfunction()

# Where the headers go under the install prefix.
set(TINTARA_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/tintara)
set(TINTARA_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tintara)

# tintara_install_package()
# The export of every library as Tintara::<name>, with TintaraConfig.cmake (which finds
# SQLite and, when built with it, Qt) and TintaraConfigVersion.cmake, so that another
# project finds the installed tree with find_package(Tintara).
function(tintara_install_package)
  include(CMakePackageConfigHelpers)
  install(EXPORT TintaraTargets NAMESPACE Tintara:: DESTINATION ${TINTARA_INSTALL_CMAKEDIR})
  configure_package_config_file("${PROJECT_SOURCE_DIR}/cmake/TintaraConfig.cmake.in"
    "${PROJECT_BINARY_DIR}/TintaraConfig.cmake" INSTALL_DESTINATION ${TINTARA_INSTALL_CMAKEDIR})
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/TintaraConfigVersion.cmake"
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES "${PROJECT_BINARY_DIR}/TintaraConfig.cmake" "${PROJECT_BINARY_DIR}/TintaraConfigVersion.cmake"
    DESTINATION ${TINTARA_INSTALL_CMAKEDIR})
endfunction()

# tintara_drop_qt_sources(<list variable>)
# Without Qt, the test files of a folder that use it are left out: a file that includes
# a Qt header or one of platform/qt, whose own header does, or that includes a header of
# the folder whose source is left out (a fixture drawing through Qt).
function(tintara_drop_qt_sources var)
  set(kept "")
  set(dropped "")
  set(dropped_headers "")
  set(todo ${${var}})
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    set(next "")
    foreach(f IN LISTS todo)
      get_filename_component(stem "${f}" NAME_WE)
      get_filename_component(dir "${f}" DIRECTORY)
      set(texts "${f}")
      if(EXISTS "${dir}/${stem}.h")
        list(APPEND texts "${dir}/${stem}.h")
      endif()
      set(uses_qt FALSE)
      foreach(t IN LISTS texts)
        file(STRINGS "${t}" includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
          if(line MATCHES "<Q[A-Za-z]*[>/]" OR line MATCHES "\"platform/qt/")
            set(uses_qt TRUE)
          endif()
          foreach(h IN LISTS dropped_headers)
            if(line MATCHES "[\"/]${h}\"")
              set(uses_qt TRUE)
            endif()
          endforeach()
        endforeach()
      endforeach()
      if(uses_qt)
        list(APPEND dropped "${stem}.cpp")
        list(APPEND dropped_headers "${stem}.h")
        set(changed TRUE)
      else()
        list(APPEND next "${f}")
      endif()
    endforeach()
    set(todo ${next})
  endwhile()
  if(dropped)
    list(JOIN dropped ", " names)
    message(STATUS "Without Qt, ${CMAKE_CURRENT_SOURCE_DIR} leaves out ${names}")
  endif()
  set(${var} ${todo} PARENT_SCOPE)
endfunction()

# tintara_test(<target> DEPS <targets...> [EXCLUDE <files...>])
# One GoogleTest executable per test folder, made of every .cpp in it. Tests find their
# fixtures through TINTARA_SOURCE_DIR and run Qt on the offscreen platform.
# EXCLUDE names files of the folder that are not part of the executable (helpers built
# into a library of their own, tests that need what this build leaves out).
function(tintara_test target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
  endforeach()
  if(NOT TINTARA_WITH_QT)
    tintara_drop_qt_sources(sources)
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
    TINTARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TINTARA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    # Parameterized cases are named by their index, not by a dump of their bytes.
    NO_PRETTY_VALUES
    # One variable only: a list here would be split apart by the discovery step. The
    # sanitizer options come from the test presets.
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tintara_benchmark(<target> SOURCES <files...> DEPS <targets...>)
function(tintara_benchmark target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${target} PRIVATE TINTARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()
