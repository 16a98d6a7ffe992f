# Call data set on a call that two lines show, with 10, 1000 and 5000 lines open.
zudazad_add_benchmark(bench_provider_call_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_call_data.cpp
    ${ZUDAZAD_BENCH_PROVIDER_STARTUP_SOURCES}
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_call_data.cpp
  LIBS revi3de_tspi_headers revi3de_csta)
