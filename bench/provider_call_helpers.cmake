# The provider's invoke builders and the call search over a line's call slots.
zudazad_add_benchmark(bench_provider_call_helpers
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_call_helpers.cpp
  LIBS revi3de_csta)
