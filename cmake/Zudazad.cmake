# Helpers shared by every module.
#
#   zudazad_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#       a GoogleTest executable whose cases are registered with CTest one by one.
#   zudazad_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>])
#       a libFuzzer target, built only with ZUDAZAD_FUZZ; its name must start with "fuzz_".
#       CORPUS names a directory of seed inputs that tools/fuzz hands to the target; with
#       tests on, the test <name>_seeds runs the target's entry point over every seed.
#   zudazad_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
#       a Google Benchmark executable, built only with ZUDAZAD_BENCH.

function(zudazad_add_test name)
  if(NOT ZUDAZAD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zudazad_test_support GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()

function(zudazad_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT name MATCHES "^fuzz_")
    message(FATAL_ERROR "fuzz target ${name} must be named fuzz_*")
  endif()
  if(ZUDAZAD_TESTS AND ARG_CORPUS)
    zudazad_add_test(${name}_seeds
      SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/testing/support/fuzz_seed_replay.cpp
      LIBS ${ARG_LIBS})
    target_compile_definitions(${name}_seeds PRIVATE
      FUZZ_TARGET=${name} FUZZ_SEED_DIR="${PROJECT_SOURCE_DIR}/${ARG_CORPUS}")
  endif()
  if(NOT ZUDAZAD_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  if(ARG_CORPUS)
    file(WRITE ${PROJECT_BINARY_DIR}/fuzz/${name}.corpus "${ARG_CORPUS}\n")
  endif()
endfunction()

function(zudazad_add_benchmark name)
  if(NOT ZUDAZAD_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endfunction()
