# The provider's call status, call information and application-specific exports with 10, 1000
# and 5000 lines open.
zudazad_add_benchmark(bench_provider_line_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_line_info.cpp
    ${ZUDAZAD_BENCH_PROVIDER_STARTUP_SOURCES}
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_call_control.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_capabilities.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_status.cpp
  LIBS revi3de_tspi_headers revi3de_csta)
