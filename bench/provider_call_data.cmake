# Call data set on a call that two lines show, with 10, 1000 and 5000 lines open.
zudazad_add_benchmark(bench_provider_call_data
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_call_data.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/config_change.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/device_config.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/dynamic_devices.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/line_open.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/startup_links.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_call_data.cpp
    ${PROJECT_SOURCE_DIR}/TSP/Revi_3de/tspi/tspi_startup.cpp
  LIBS revi3de_tspi_headers revi3de_csta)
