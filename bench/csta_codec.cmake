# Encode, decode and print of the envelope's messages; the instruction counts of the same
# encodes and decodes under callgrind (tools/bench-instructions).
zudazad_add_benchmark(bench_csta_codec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csta_codec.cpp
  LIBS csta_codec pbxsim zudazad_test_helpers)
if(ZUDAZAD_BENCH)
  # A plain program with its own main: callgrind counts its loops, no benchmark library runs.
  add_executable(bench_csta_codec_count ${CMAKE_CURRENT_LIST_DIR}/csta_codec_count.cpp)
  target_link_libraries(bench_csta_codec_count PRIVATE csta_codec pbxsim zudazad_test_helpers)
  set_target_properties(bench_csta_codec_count PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bench)
endif()
