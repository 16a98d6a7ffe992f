# The provider's receive path per event report, with 10, 1000 and 5000 lines open against the
# simulated PBX.
zudazad_add_benchmark(bench_provider_receive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_receive.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/line_open.cpp
  LIBS revi3de_tspi_headers revi3de_csta pbxsim csta_codec zudazad_test_helpers)
if(TARGET bench_provider_receive)
  add_dependencies(bench_provider_receive Asn1)
  target_compile_definitions(bench_provider_receive PRIVATE ASN1_SERVER_FILE="$<TARGET_FILE:Asn1>")
endif()
