# The performance table: all conversion and bid benchmarks against their floors (see report.sh).
add_custom_target(run_bench_report
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/report.sh --bin $<TARGET_FILE_DIR:bench_convert>
  DEPENDS bench_convert bench_bid
  COMMENT "Leistungstabelle: Umwandlung und Angebot gegen ihre Untergrenzen"
  USES_TERMINAL)
