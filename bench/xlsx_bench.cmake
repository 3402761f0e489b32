# Workbook layer: our model and writer against libxlsxwriter's streaming mode
# alone, plus reading the file back (see xlsx_bench.cpp). Not part of ctest.
add_executable(bench_xlsx ${CMAKE_CURRENT_LIST_DIR}/xlsx_bench.cpp)
target_link_libraries(bench_xlsx PRIVATE lv_spreadsheet PkgConfig::XLSXWRITER)
add_custom_target(run_bench_xlsx
  COMMAND bench_xlsx 100000 ${CMAKE_CURRENT_BINARY_DIR}
  DEPENDS bench_xlsx
  COMMENT "Mappe mit 100000 Positionen: Modell gegen libxlsxwriter allein"
  USES_TERMINAL)
