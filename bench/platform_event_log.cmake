# One event-log record as the system's event writers report it.
zudazad_add_benchmark(bench_platform_event_log
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_event_log.cpp
  LIBS zudazad_platform)
