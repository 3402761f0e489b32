# Bid generation against reading the sheet alone (see bid_bench.cpp).
add_executable(bench_bid ${CMAKE_CURRENT_SOURCE_DIR}/bid_bench.cpp)
target_link_libraries(bench_bid PRIVATE lv_generator PkgConfig::LIBZIP PkgConfig::EXPAT)
add_custom_target(run_bench_bid
  COMMAND bench_bid 500000 ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS bench_bid
  COMMENT "Angebot aus 500000 Zeilen gegen das Lesen des Blattes"
  USES_TERMINAL)
