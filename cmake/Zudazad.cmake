# Helpers shared by every module.
#
#   zudazad_add_test(<name> SOURCES <files...> [LIBS <targets...>])
#       a GoogleTest executable whose cases are registered with CTest one by one, each with the
#       executable's name as its label (ctest -L <name>).
#   zudazad_add_fuzzer(<name> SOURCES <files...> [LIBS <targets...>] [CORPUS <dir>])
#       a libFuzzer target, built only with ZUDAZAD_FUZZ; its name must start with "fuzz_".
#       CORPUS names a directory of seed inputs that tools/fuzz hands to the target; with
#       tests on, the test <name>_seeds runs the target's entry point over every seed.
#   zudazad_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>])
#       a Google Benchmark executable, built only with ZUDAZAD_BENCH.
#   zudazad_folder_includes()
#       called once at the end of the top-level CMakeLists.txt: gives every target the include
#       directory of its own folder (see below).
#
# Include paths. Every header is included by its path from the top of the tree
# ("platform/threads.h", "csta/asn1/acse_1.h"), but there is no include path over the whole
# tree: the files of each folder are laid out, as links, under an include directory of the
# folder's own in the build tree. Each target gets the one of the folder it is defined in,
# PUBLIC for a library (so that whoever links the library sees the folder's headers), PRIVATE
# for a program, a test or a plug-in. A header of another folder is thus found only by a
# target that links that folder's library. A sub-folder with a CMakeLists.txt of its own is a
# folder of its own (platform/odbc is not seen through platform). Generated headers go to an
# include directory of the target that generates them (tools/asn1gen/asn1gen.cmake).

function(zudazad_add_test name)
  if(NOT ZUDAZAD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zudazad_test_support GTest::gmock GTest::gtest_main)
  target_compile_options(${name} PRIVATE ${ZUDAZAD_TEST_COMPILE_OPTIONS})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()

function(zudazad_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT name MATCHES "^fuzz_")
    message(FATAL_ERROR "fuzz target ${name} must be named fuzz_*")
  endif()
  if(ZUDAZAD_TESTS AND ARG_CORPUS)
    zudazad_add_test(${name}_seeds
      SOURCES ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/testing/support/fuzz_seed_replay.cpp
      LIBS ${ARG_LIBS} zudazad_fuzz_support)
    target_compile_definitions(${name}_seeds PRIVATE
      FUZZ_TARGET=${name} FUZZ_SEED_DIR="${PROJECT_SOURCE_DIR}/${ARG_CORPUS}")
  endif()
  if(NOT ZUDAZAD_FUZZ)
    return()
  endif()
  # libFuzzer ends the process with _Exit on a crash, a time-out, out of memory or a leak: the
  # wrapper first removes the folders the target made (testing/support/fuzz_state_root.h).
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/testing/support/fuzz_exit.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zudazad_fuzz_support)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer -Wl,--wrap=_Exit)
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

# The include directory of folder (relative to the source root): one link per file and
# sub-folder of it, except the sub-folders that are folders of their own.
function(zudazad_folder_include_dir folder out)
  string(MAKE_C_IDENTIFIER "${folder}" key)
  set(root ${PROJECT_BINARY_DIR}/include/${key})
  set(stage ${root}/${folder})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${stage})
  # CONFIGURE_DEPENDS: a file added to the folder configures again and gets its link.
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*)
  foreach(child ${children})
    get_filename_component(leaf ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      continue()
    endif()
    file(CREATE_LINK ${child} ${stage}/${leaf} SYMBOLIC)
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

function(_zudazad_folder_includes_of dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  if(targets)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
    get_property(done GLOBAL PROPERTY _ZUDAZAD_INCLUDE_${folder})
    if(NOT done)
      zudazad_folder_include_dir("${folder}" root)
      set_property(GLOBAL PROPERTY _ZUDAZAD_INCLUDE_${folder} ${root})
    endif()
    get_property(root GLOBAL PROPERTY _ZUDAZAD_INCLUDE_${folder})
    foreach(t ${targets})
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
        target_include_directories(${t} PUBLIC ${root})
      elseif(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${t} INTERFACE ${root})
      elseif(type MATCHES "^(EXECUTABLE|MODULE_LIBRARY)$")
        target_include_directories(${t} PRIVATE ${root})
      endif()
    endforeach()
  endif()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _zudazad_folder_includes_of(${sub})
  endforeach()
endfunction()

function(zudazad_folder_includes)
  _zudazad_folder_includes_of(${PROJECT_SOURCE_DIR})
endfunction()
