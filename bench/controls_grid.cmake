# The tree grid: 5000 rows filled, sorted by a column and repainted, offscreen.
zudazad_add_benchmark(bench_controls_grid
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/controls_grid.cpp
  LIBS zudazad_controls zudazad_ui_testing)
