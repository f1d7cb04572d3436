# tintara_library(<target> DEPS <targets...>)
# One static library per source folder, made of every .cpp in that folder. A folder
# without sources yet becomes an interface library, so that the layering still holds.
function(tintara_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tintara_test(<target> DEPS <targets...>)
# One GoogleTest executable per test folder, made of every .cpp in it. Tests find their
# fixtures through TINTARA_SOURCE_DIR and run Qt on the offscreen platform.
function(tintara_test target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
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
