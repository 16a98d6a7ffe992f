# A changed configuration applied to 5000 running stations: a block identical to the running one,
# and one with 100 changes; with the longest wait of another thread for the engine lock meanwhile.
zudazad_add_benchmark(bench_provider_config_change
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_config_change.cpp
    ${ZUDAZAD_BENCH_PROVIDER_STARTUP_SOURCES}
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_call_control.cpp
  LIBS revi3de_tspi_headers revi3de_csta)
