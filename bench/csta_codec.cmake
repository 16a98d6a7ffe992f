# Encode, decode and print of the envelope's messages.
zudazad_add_benchmark(bench_csta_codec
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/csta_codec.cpp
  LIBS csta_codec pbxsim zudazad_test_helpers)
