# One test convention for the whole tree: a test sits beside what it tests (foo_test.cpp next to
# foo.cpp) and is registered with quorvalle_add_test from its folder's CMakeLists.txt.
#
#   quorvalle_add_test(NAME engine_tests SOURCES a_test.cpp b_test.cpp LIBS quorvalle_engine)
#
# Every test binary gets QUORVALLE_SOURCE_DIR defined, so fixtures can reach assets/ and tests/.
if(QUORVALLE_BUILD_TESTS)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

function(quorvalle_add_test)
  if(NOT QUORVALLE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE QUORVALLE_SOURCE_DIR="${QUORVALLE_SOURCE_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QUORVALLE_SOURCE_DIR=${QUORVALLE_SOURCE_DIR}")
endfunction()
