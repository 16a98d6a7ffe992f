# The provider's garbage collection over 5000 open lines, with every hold of the engine lock.
zudazad_add_benchmark(bench_provider_garbage
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/provider_garbage.cpp
  LIBS revi3de_csta)
