# A registry read and a registry write on a store that is open; the system calls of the same
# calls (tools/bench-registry).
zudazad_add_benchmark(bench_platform_registry
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_registry.cpp
  LIBS zudazad_platform)
if(ZUDAZAD_BENCH)
  # A plain program: strace counts its calls, no benchmark library runs.
  add_executable(bench_platform_registry_count ${CMAKE_CURRENT_LIST_DIR}/platform_registry_count.cpp)
  target_link_libraries(bench_platform_registry_count PRIVATE zudazad_platform)
  set_target_properties(bench_platform_registry_count PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
