# One static library per subsystem folder. Qt and the JSON library are
# precompiled once per library so that a cold build on a small CI machine
# stays short.
function(qv_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  target_precompile_headers(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch.h)
endfunction()

# A GoogleTest executable whose cases CTest lists when it runs (not at build
# time), so `ctest -j` spreads them over the cores.
function(qv_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qv_testkit ${ARG_LIBS} Qt6::Test GTest::gtest GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM qv_testkit)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
